  // What every view uses: requests to the program, its online status and the header's pills,
  // the wheel (the header's pill on every view and the settings view's list, drawn from one
  // reply) and the tabs.

  var TIMEOUT_MS = 2000;
  var online = null;

  function $(id) { return document.getElementById(id); }

  function request(path, body) {
    var controller = new AbortController();
    var timer = setTimeout(function () { controller.abort(); }, TIMEOUT_MS);
    var options = { cache: "no-store", signal: controller.signal };
    if (body !== undefined) {
      options.method = "POST";
      options.body = JSON.stringify(body);
    }
    return fetch(path, options).then(function (reply) {
      clearTimeout(timer);
      if (!reply.ok) {
        // A refusal that explains itself carries its reason and what holds now.
        return reply.json().catch(function () { return null; }).then(function (payload) {
          var error = new Error("HTTP " + reply.status);
          error.status = reply.status;
          error.body = payload;
          throw error;
        });
      }
      return reply.json();
    }, function (error) { clearTimeout(timer); throw error; });
  }

  function setOnline(value) {
    if (online === value) return;
    online = value;
    document.body.classList.toggle("offline", !value);
    var inputs = document.querySelectorAll("#view-config input");
    for (var i = 0; i < inputs.length; i++) inputs[i].disabled = !value;
    if (!value) setStatus("offline", "Programa fora do ar");
  }

  function setStatus(state, text) {
    $("status").setAttribute("data-state", state);
    $("status-text").textContent = text;
  }

  function number(v, digits) {
    if (typeof v !== "number" || !isFinite(v)) return "-";
    return v.toLocaleString("pt-BR", { minimumFractionDigits: digits, maximumFractionDigits: digits });
  }

  // ---- wheel ----

  var WHEEL_POLL_MS = 1000;
  var wheelBusy = false;

  function wheelStatusText(w) {
    if (w.status === "in_use" && w.current) return "Volante: " + w.current.name;
    if (w.status === "lost") return "Volante desconectado";
    if (w.status === "waiting" && w.choice) return "Aguardando " + w.choice.name;
    return "Procurando volante...";
  }

  function wheelRow(wheel, selected, inUse) {
    var row = document.createElement("label");
    row.className = "row wheel";
    var input = document.createElement("input");
    input.type = "radio";
    input.name = "wheel";
    input.checked = selected;
    input.setAttribute("data-wheel", wheel.guid);
    input.addEventListener("change", function () { chooseWheel({ name: wheel.name, guid: wheel.guid }); });
    var name = document.createElement("span");
    name.className = "name";
    name.textContent = wheel.name;
    row.appendChild(input);
    row.appendChild(name);
    if (inUse) {
      var used = document.createElement("span");
      used.className = "chip on";
      used.textContent = "Em uso";
      row.appendChild(used);
    }
    return row;
  }

  function showWheels(w) {
    $("wheel-status").setAttribute("data-state", w.status);
    $("wheel-status-text").textContent = wheelStatusText(w);
    $("wheel-status").title = w.current ? w.current.guid : "";

    var waiting = w.status === "waiting" && w.choice;
    $("wheel-waiting").hidden = !waiting;
    if (waiting) {
      $("wheel-waiting-text").textContent = "O volante escolhido (" + w.choice.name +
        ") nao esta conectado. Aguardando ele voltar...";
    }
    var list = $("wheel-list");
    var focused = list.contains(document.activeElement);
    if (focused) return;
    list.textContent = "";
    if (!w.wheels.length) {
      var empty = document.createElement("div");
      empty.className = "empty";
      empty.textContent = "Nenhum volante com force feedback conectado.";
      list.appendChild(empty);
      return;
    }
    // The program says which row its choice names and which wheel is in use.
    w.wheels.forEach(function (wheel, j) {
      list.appendChild(wheelRow(wheel, j === w.chosen, j === w.in_use));
    });
  }

  function chooseWheel(wheel) {
    wheelBusy = true;
    request("/wheel", { wheel: wheel }).then(function (w) {
      setOnline(true);
      if (document.activeElement) document.activeElement.blur();
      showWheels(w);
    }, function () {
      setOnline(false);
    }).then(function () { wheelBusy = false; });
  }

  function pollWheels() {
    var next = function () { setTimeout(pollWheels, WHEEL_POLL_MS); };
    if (wheelBusy) return next();
    request("/wheels").then(function (w) {
      if (!wheelBusy) showWheels(w);
    }, function () {
      $("wheel-status").setAttribute("data-state", "lost");
      $("wheel-status-text").textContent = "Volante: sem informacao";
    }).then(next);
  }

  $("wheel-first").addEventListener("click", function () { chooseWheel(null); });

  // ---- views ----

  function showView(name) {
    ["live", "config", "force"].forEach(function (view) {
      $("view-" + view).hidden = view !== name;
      $("tab-" + view).setAttribute("aria-selected", String(view === name));
    });
    if (name === "config") {
      loadConfig();
      loadAutostart();
    }
    if (name === "force") startForce();
  }

  $("tab-live").addEventListener("click", function () { showView("live"); });
  $("tab-config").addEventListener("click", function () { showView("config"); });
  $("tab-force").addEventListener("click", function () { showView("force"); });
