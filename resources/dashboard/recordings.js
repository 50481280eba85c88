  // The recordings on the force view: "Gravar" records the game's telemetry into a file,
  // "Reproduzir" plays one back through the wheel while no game is connected, "Parar" ends
  // either; each can be renamed and, once asked, deleted. Read only while the view shows.

  var RECORDINGS_POLL_MS = 1000;
  var recordings = { timer: null, busy: false };

  function recordingSize(bytes) {
    if (bytes < 1024 * 1024) return number(bytes / 1024, 0) + " KiB";
    return number(bytes / (1024 * 1024), 1) + " MiB";
  }

  // How the player knows a recording: the title given to it, else when it started, in the
  // local time the journal shows too.
  function startedText(item) {
    return new Date(item.started * 1000).toLocaleString("pt-BR");
  }

  function recordingLabel(item) { return item.title || startedText(item); }

  function recordingButton(text, onClick) {
    var button = document.createElement("button");
    button.type = "button";
    button.textContent = text;
    button.addEventListener("click", onClick);
    return button;
  }

  function renameRecording(item) {
    var title = window.prompt("Novo nome para a gravacao de " + startedText(item) +
      " (letras sem acento, numeros e espacos; vazio volta a data):", item.title);
    if (title === null) return;
    sendRecordings("/recordings/rename", { name: item.name, title: title });
  }

  function deleteRecording(item) {
    if (!window.confirm("Apagar a gravacao " + recordingLabel(item) + "? O arquivo sai da pasta gravacoes e nao volta.")) return;
    sendRecordings("/recordings/delete", { name: item.name });
  }

  function recordingRow(item) {
    var row = document.createElement("li");
    row.setAttribute("data-recording", item.name);
    var name = document.createElement("span");
    name.className = "rec-name";
    var title = document.createElement("span");
    title.className = "rec-title";
    title.textContent = recordingLabel(item);
    var facts = document.createElement("span");
    facts.className = "rec-facts";
    facts.textContent = [
      item.vehicle || "veiculo nao informado",
      item.title ? startedText(item) : null,
      number(item.seconds, 1) + " s",
      recordingSize(item.bytes)
    ].filter(Boolean).join(" \u00b7 ");
    name.appendChild(title);
    name.appendChild(facts);
    var actions = document.createElement("span");
    actions.className = "rec-actions";
    actions.appendChild(recordingButton("Reproduzir", function () {
      sendRecordings("/recordings/play", { name: item.name });
    }));
    actions.appendChild(recordingButton("Renomear", function () { renameRecording(item); }));
    actions.appendChild(recordingButton("Apagar", function () { deleteRecording(item); }));
    row.appendChild(name);
    row.appendChild(actions);
    return row;
  }

  function showRecordings(r) {
    var playing = null;
    r.items.forEach(function (item) { if (item.name === r.playing) playing = item; });
    var status = "Parado";
    if (r.playing !== null) {
      status = "Reproduzindo " + (playing ? recordingLabel(playing) : r.playing) + ": " +
        number(r.position || 0, 1) + " s";
    } else if (r.waiting) status = "Gravacao armada: comeca quando o jogo conectar";
    else if (r.recording) status = "Gravando";
    $("rec-status").textContent = status;
    $("rec-start").hidden = r.recording || r.playing !== null;
    $("rec-stop").hidden = !(r.recording || r.playing !== null);

    // Rebuilt only when it changed, so a click on a button is never lost to a redraw.
    var list = $("rec-list");
    var drawn = JSON.stringify(r.items);
    if (list.getAttribute("data-drawn") !== drawn) {
      list.setAttribute("data-drawn", drawn);
      list.textContent = "";
      r.items.slice().reverse().forEach(function (item) { list.appendChild(recordingRow(item)); });
    }
    $("rec-empty").hidden = r.items.length > 0;
    $("rec-count").textContent = r.items.length + " de " + r.max_recordings;
  }

  function showRecordingsError(text) {
    $("rec-error").textContent = text;
    $("rec-error").hidden = !text;
  }

  function sendRecordings(path, body) {
    if (recordings.busy) return;
    recordings.busy = true;
    request(path, body || {}).then(function (r) {
      showRecordingsError("");
      showRecordings(r);
    }, function (error) {
      var payload = error.body;
      if (payload && payload.items) showRecordings(payload);
      showRecordingsError(payload && payload.error ? payload.error : "O programa nao respondeu");
    }).then(function () { recordings.busy = false; });
  }

  function pollRecordings() {
    recordings.timer = null;
    if (!forceVisible()) return;
    request("/recordings").then(showRecordings, function () {}).then(function () {
      if (forceVisible() && !recordings.timer) recordings.timer = setTimeout(pollRecordings, RECORDINGS_POLL_MS);
    });
  }

  function startRecordings() {
    if (!recordings.timer) pollRecordings();
  }

  $("rec-start").addEventListener("click", function () { sendRecordings("/recordings/start"); });
  $("rec-stop").addEventListener("click", function () { sendRecordings("/recordings/stop"); });
