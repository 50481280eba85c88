  // The wheel's own settings in the settings view (#wheel-response): minimum and maximum force
  // and the curve, kept by the program for the wheel in use, with a plot of the response they
  // give, and the rate of its updates. Read again every 2 s while the view shows.

  var WHEEL_SETTINGS = [
    { key: "min_force", label: "Forca minima", min: 0, max: 30, unit: "%",
      hint: "Volantes de engrenagem ou correia nao se movem abaixo de uma forca minima: suba ate sentir as vibracoes." },
    { key: "max_force", label: "Forca maxima", min: 10, max: 100, unit: "%",
      hint: "Limite para volantes fortes (direct drive): nenhuma forca passa disto." },
    { key: "curve", label: "Curva", min: 50, max: 200, unit: "",
      hint: "100: linear. Abaixo de 100 realca as forcas pequenas; acima, suaviza." }
  ];
  var WHEEL_POLL_MS = 2000;
  // While the program listens for a button or measures, the page follows it closely.
  var WHEEL_BUSY_POLL_MS = 300;
  var wheelWorking = false;
  var wheelSettingsBusy = false;

  // The program's response (ffb/wheel_response.cpp), for the plot.
  function responseAt(x, s) {
    var m = s.min_force / 100, M = s.max_force / 100, g = s.curve / 100;
    var shaped = function (a) { return m >= M ? M : m + (M - m) * Math.pow(a, g); };
    return x >= 0.01 ? shaped(x) : shaped(0.01) * x / 0.01;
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
    for (var i = 0; i <= 100; i++) {
      var x = i / 100;
      var px = pad + x * (w - 2 * pad), py = h - pad - responseAt(x, s) * (h - 2 * pad);
      if (i === 0) ctx.moveTo(px, py); else ctx.lineTo(px, py);
    }
    ctx.stroke();
    canvas.setAttribute("data-response", [s.min_force, s.max_force, s.curve].join("/"));
    canvas.setAttribute("data-at-half", responseAt(0.5, s).toFixed(4));
  }

  function wheelSettingRow(setting) {
    return sliderRow(setting.key, setting.label, setting.hint, {
      min: setting.min, max: setting.max, unit: setting.unit, attribute: "data-wheel-setting",
      change: function (value) {
        var body = {};
        body[setting.key] = value;
        sendWheelSettings("/wheel_settings", body);
      }
    });
  }

  function showWheelSettings(s) {
    var block = $("wheel-response");
    block.hidden = !s.wheel;
    if (!s.wheel) return;
    if (!block.querySelector("[data-wheel-setting]")) {
      var curveRow = block.querySelector(".curve-row");
      WHEEL_SETTINGS.forEach(function (setting) { block.insertBefore(wheelSettingRow(setting), curveRow); });
    }
    WHEEL_SETTINGS.forEach(function (setting) {
      var input = block.querySelector('[data-wheel-setting="' + setting.key + '"]');
      input.value = String(s[setting.key]);
      input.parentNode.querySelector("output").textContent = s[setting.key] + setting.unit;
    });
    drawResponse(s);
    $("tick-rate").value = String(s.tick_rate);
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
    var dragging = document.activeElement && document.activeElement.type === "range";
    if (wheelSettingsBusy || dragging || $("view-config").hidden) return next();
    request("/wheel_settings").then(function (s) {
      if (!wheelSettingsBusy) showWheelSettings(s);
    }, function () {}).then(next);
  }
