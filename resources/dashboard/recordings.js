  // The recordings on the force view: "Gravar" records the game's telemetry into a file,
  // "Reproduzir" plays one back through the wheel while no game is connected, "Parar" ends
  // either. Read only while the view shows.

  var RECORDINGS_POLL_MS = 1000;
  var recordings = { timer: null, busy: false };

  function recordingSize(bytes) {
    if (bytes < 1024 * 1024) return number(bytes / 1024, 0) + " KiB";
    return number(bytes / (1024 * 1024), 1) + " MiB";
  }

  function recordingButton(text, action, name) {
    var button = document.createElement("button");
    button.type = "button";
    button.textContent = text;
    button.addEventListener("click", function () { sendRecordings(action, { name: name }); });
    return button;
  }

  function showRecordings(r) {
    var status = "Parado";
    if (r.playing !== null) status = "Reproduzindo " + r.playing + ": " + number(r.position || 0, 1) + " s";
    else if (r.waiting) status = "Gravacao armada: comeca quando o jogo conectar";
    else if (r.recording) status = "Gravando";
    $("rec-status").textContent = status;
    $("rec-start").hidden = r.recording || r.playing !== null;
    $("rec-stop").hidden = !(r.recording || r.playing !== null);

    var list = $("rec-list");
    while (list.firstChild) list.removeChild(list.firstChild);
    r.items.slice().reverse().forEach(function (item) {
      var row = document.createElement("tr");
      [item.name, number(item.seconds, 1) + " s", recordingSize(item.bytes)].forEach(function (text) {
        var cell = document.createElement("td");
        cell.textContent = text;
        row.appendChild(cell);
      });
      var actions = document.createElement("td");
      actions.appendChild(recordingButton("Reproduzir", "/recordings/play", item.name));
      actions.appendChild(recordingButton("Apagar", "/recordings/delete", item.name));
      row.appendChild(actions);
      list.appendChild(row);
    });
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
