  // The live panel (view-live): the telemetry the program holds, and where it comes from (the
  // game, a recording played back, or a game that stopped sending), read four times a second on
  // every view.

  var POLL_MS = 250;

  var FORMATS = {
    speed: function (v) { return number(v, 0); },
    rpm: function (v) { return number(v, 0); },
    rpm_max: function (v) { return number(v, 0); },
    pitch: function (v) { return number(v, 2); },
    wheel_slip: function (v) { return number(v, 2); },
    mass: function (v) { return number(v, 1); },
    total_mass: function (v) { return number(v, 1); },
    gear: function (v) { return v === 0 ? "N" : String(v); },
    cargo_fill_level: function (v) { return number(v, 0); },
    cargo_fill_capacity: function (v) { return number(v, 0); }
  };

  function showState(s, c) {
    var fields = document.querySelectorAll("[data-field]");
    for (var i = 0; i < fields.length; i++) {
      var key = fields[i].getAttribute("data-field");
      var v = s[key];
      var text = FORMATS[key] ? FORMATS[key](v) : (v === "" || v === undefined || v === null ? "-" : String(v));
      if (fields[i].textContent !== text) fields[i].textContent = text;
    }
    var rpmShare = s.rpm_max > 0 ? Math.min(1, Math.max(0, s.rpm / s.rpm_max)) : 0;
    $("rpm-meter").style.width = (rpmShare * 100).toFixed(1) + "%";
    var cargoShare = s.cargo_fill_capacity > 0 ? Math.min(1, Math.max(0, s.cargo_fill_level / s.cargo_fill_capacity)) : 0;
    $("cargo-meter").style.width = (cargoShare * 100).toFixed(1) + "%";

    chip($("engine-chip"), s.engine_started ? "Motor ligado" : "Motor desligado", s.engine_started ? "on" : "");
    $("ground").textContent = s.is_on_field ? "Campo" : "Estrada";
    chip($("field-chip"), s.is_on_field ? "Campo n. " + s.field_id : "Fora do campo", s.is_on_field ? "on" : "");
    $("ffb-state").textContent = s.enabled ? "Ativo" : "Desligado";
    chip($("ffb-chip"), s.enabled ? "Ligado" : "Desligado", s.enabled ? "on" : "alert");

    // The values stay on the panel when they stop coming, marked as the last ones received.
    var stalled = c.telemetry_stalled === true;
    document.body.classList.toggle("waiting", !s.game_connected);
    document.body.classList.toggle("stalled", stalled);
    $("live-stalled").hidden = !stalled;
    if (c.playback) setStatus("playback", "Reproduzindo gravacao");
    else if (stalled) setStatus("stalled", "Telemetria parada");
    else if (s.game_connected) setStatus("connected", "Jogo conectado");
    else setStatus("waiting", "Aguardando o jogo");
  }

  function chip(element, text, kind) {
    element.textContent = text;
    element.className = "chip" + (kind ? " " + kind : "");
  }

  function poll() {
    Promise.all([request("/state"), request("/connection")]).then(function (replies) {
      setOnline(true);
      showState(replies[0], replies[1]);
    }, function () {
      setOnline(false);
    }).then(function () { setTimeout(poll, POLL_MS); });
  }
