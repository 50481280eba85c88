  // The wheel's own settings in the settings view (#wheel-response): minimum and maximum force
  // and the curve, kept by the program for the wheel in use, with a plot of the response they
  // give, and the rate of its updates. Read again every 2 s while the view shows.

  var WHEEL_POLL_MS = 2000;
  // While the program listens for a button or measures, the page follows it closely.
  var WHEEL_BUSY_POLL_MS = 300;
  var wheelWorking = false;
  var wheelSettingsBusy = false;
  // The kinds of wheel as the table lists them, and the one the wheel in use was said to be.
  var wheelKinds = [];
  var shownKind = null;
  var wheelRows = {};  // the table's wheel rows by key

  // Where a wheel setting's way back goes: the value its kind starts from while a kind is kept,
  // the table's start otherwise.
  function wheelStart(key) {
    var kind = wheelKinds.filter(function (k) { return k.key === shownKind; })[0];
    return kind ? kind[key] : wheelRows[key].start;
  }

  function drawResponse(s) {
    var canvas = $("response-curve");
    var ctx = canvas.getContext("2d");
    var w = canvas.width, h = canvas.height, pad = 6;
    ctx.clearRect(0, 0, w, h);
    ctx.strokeStyle = "#3a4250";
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(pad, h - pad);
    ctx.lineTo(w - pad, pad);  // the identity, for comparison
    ctx.stroke();
    ctx.strokeStyle = "#39ff6a";
    ctx.lineWidth = 2;
    ctx.beginPath();
    // The program's own points: the force sent for each computed force from 0 to 100 %.
    var points = s.response_curve, last = points.length - 1;
    points.forEach(function (y, i) {
      var px = pad + (i / last) * (w - 2 * pad), py = h - pad - y * (h - 2 * pad);
      if (i === 0) ctx.moveTo(px, py); else ctx.lineTo(px, py);
    });
    ctx.stroke();
    canvas.setAttribute("data-response", [s.min_force, s.max_force, s.curve].join("/"));
    canvas.setAttribute("data-at-half", points[last / 2].toFixed(4));
  }

  function wheelSettingRow(setting) {
    return sliderRow(setting, {
      attribute: "data-wheel-setting",
      start: function () { return wheelStart(setting.key); },
      change: function (value) {
        var body = {};
        body[setting.key] = value;
        sendWheelSettings("/wheel_settings", body);
      }
    });
  }

  // The wheel's controls, built once from the table: its sliders above the plot and the rate's
  // choices.
  function buildWheelControls(block, table) {
    if (block.querySelector("[data-wheel-setting]")) return;
    var curveRow = block.querySelector(".curve-row");
    var rate = $("tick-rate");
    table.wheel.forEach(function (setting) {
      wheelRows[setting.key] = setting;
      if (setting.kind === "preset") block.insertBefore(kindRow(setting), block.firstChild);
      if (setting.kind === "slider") block.insertBefore(wheelSettingRow(setting), curveRow);
      if (setting.kind === "choice" && setting.key === "tick_rate") {
        rate.parentNode.appendChild(resetButton(setting, function () {
          sendWheelSettings("/wheel_settings", { tick_rate: wheelStart("tick_rate") });
        }));
        setting.choices.forEach(function (choice) {
          var option = document.createElement("option");
          option.value = String(choice);
          option.textContent = choice + " " + setting.unit;
          rate.appendChild(option);
        });
      }
    });
  }

  // The kind of wheel: one button per kind; the one kept shows pressed.
  function kindRow(setting) {
    wheelKinds = setting.choices;
    var row = document.createElement("div");
    row.className = "row wheel-action-row kind-row";
    var name = document.createElement("span");
    name.className = "name";
    name.textContent = setting.label;
    name.appendChild(hintElement(setting));
    var choices = document.createElement("span");
    choices.className = "wheel-actions kinds";
    choices.setAttribute("role", "group");
    choices.setAttribute("aria-label", setting.label);
    setting.choices.forEach(function (kind) {
      var button = document.createElement("button");
      button.type = "button";
      button.setAttribute("data-kind", kind.key);
      button.setAttribute("aria-pressed", "false");
      button.textContent = kind.label;
      button.addEventListener("click", function () { sendWheelSettings("/wheel_settings", { kind: kind.key }); });
      choices.appendChild(button);
    });
    row.appendChild(name);
    row.appendChild(choices);
    return row;
  }

  function showWheelSettings(s) {
    var block = $("wheel-response");
    block.hidden = !s.wheel;
    if (!s.wheel) return;
    shownKind = s.kind;
    var kinds = block.querySelectorAll("[data-kind]");
    for (var k = 0; k < kinds.length; k++) kinds[k].setAttribute("aria-pressed", String(kinds[k].getAttribute("data-kind") === s.kind));
    var sliders = block.querySelectorAll("[data-wheel-setting]");
    for (var i = 0; i < sliders.length; i++) showSliderValue(sliders[i], s[sliders[i].getAttribute("data-wheel-setting")]);
    drawResponse(s);
    $("tick-rate").value = String(s.tick_rate);
    var rateReset = block.querySelector('[data-reset="tick_rate"]');
    if (rateReset) showReset(rateReset, s.tick_rate === wheelStart("tick_rate"), wheelStart("tick_rate") + " " + wheelRows.tick_rate.unit);
    showWheelActions(s);
  }

  // The measurement ("Medir forca minima") and the wheel's button, as the program reports them.
  function showWheelActions(s) {
    var running = s.measure.state === "running";
    wheelWorking = running || s.listening;
    $("measure-start").disabled = running;
    $("measure-warning").hidden = !running;
    var result = $("measure-result");
    result.setAttribute("data-state", s.measure.state);
    if (s.measure.state === "done") {
      result.textContent = s.measure.message || ("Forca minima medida: " + s.measure.min_force + " %");
    } else if (s.measure.state === "failed") {
      result.textContent = s.measure.message || "A medicao falhou";
    } else {
      result.textContent = "";
    }
    result.hidden = !result.textContent;

    var button = $("ffb-button");
    button.setAttribute("data-button", s.ffb_button === null ? "" : String(s.ffb_button));
    // Numbered from 1, as the wheel's own software and its manual number them; the program
    // counts from 0.
    buttonText = s.ffb_button === null ? "nenhum" : "botao " + (s.ffb_button + 1);
    followListening(s);
    $("ffb-button-listen").disabled = s.listening;
    $("ffb-button-clear").disabled = s.ffb_button === null;
  }

  // While the program waits for a press, the seconds it has left, counted on the page from the
  // first reply that showed it waiting.
  var buttonText = "nenhum";
  var listenEnds = null;
  var listenTimer = null;

  function showButtonText() {
    var button = $("ffb-button");
    if (listenEnds === null) {
      button.textContent = buttonText;
      return;
    }
    var left = Math.max(0, Math.ceil((listenEnds - Date.now()) / 1000));
    button.textContent = "aperte um botao do volante... " + left + " s";
  }

  function followListening(s) {
    if (s.listening && listenEnds === null) {
      listenEnds = Date.now() + s.listen_seconds * 1000;
      listenTimer = setInterval(showButtonText, 200);
    } else if (!s.listening && listenEnds !== null) {
      listenEnds = null;
      clearInterval(listenTimer);
    }
    showButtonText();
  }

  $("measure-start").addEventListener("click", function () {
    sendWheelSettings("/wheel_settings/measure", {});
  });
  $("ffb-button-listen").addEventListener("click", function () {
    sendWheelSettings("/wheel_settings/button", { listen: true });
  });
  $("ffb-button-clear").addEventListener("click", function () {
    sendWheelSettings("/wheel_settings", { ffb_button: null });
  });
  $("tick-rate").addEventListener("change", function () {
    sendWheelSettings("/wheel_settings", { tick_rate: Number($("tick-rate").value) });
  });

  function showWheelError(text) {
    var error = $("wheel-response-error");
    error.textContent = text || "";
    error.hidden = !text;
  }

  function sendWheelSettings(path, body) {
    wheelSettingsBusy = true;
    return fetch(path, { method: "POST", cache: "no-store", body: JSON.stringify(body) }).then(function (reply) {
      return reply.json();
    }).then(function (s) {
      showWheelError(s.error);
      showWheelSettings(s);
    }, function () {
      showWheelError("Sem resposta do programa");
    }).then(function () { wheelSettingsBusy = false; });
  }

  function pollWheelSettings() {
    var next = function () {
      setTimeout(pollWheelSettings, wheelWorking ? WHEEL_BUSY_POLL_MS : WHEEL_POLL_MS);
    };
    if (wheelSettingsBusy || editing() || $("view-config").hidden) return next();
    settingsTable().then(function (table) {
      buildWheelControls($("wheel-response"), table);
      return request("/wheel_settings");
    }).then(function (s) {
      if (!wheelSettingsBusy) showWheelSettings(s);
    }, function () {}).then(next);
  }
