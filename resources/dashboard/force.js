  // The force view (view-force): what the wheel was sent over the last seconds, the loop's and
  // the telemetry's rates and the journal, read only while it shows.

  var FORCE_POLL_MS = 50;
  var JOURNAL_POLL_MS = 1000;
  var TRACE_SECONDS = 10;
  var TERMS = [
    ["spring", "Mola"], ["damper", "Amortecedor"], ["rpm_vib", "Vibracao RPM"],
    ["idle_vib", "Marcha lenta"], ["stuck_vib", "Atolado"], ["tip_vib", "Risco de empinar"],
    ["field_vib", "Textura do campo"], ["event", "Eventos"],
    ["stabiliser", "Estabilizador"], ["sum", "Soma"]
  ];
  var force = { samples: [], latest: 0, col: null, timer: null, journalTimer: null, drawing: false };

  function forceVisible() { return !$("view-force").hidden && !document.hidden; }

  function percent(v, digits) {
    if (typeof v !== "number" || !isFinite(v)) return "-";
    if (Math.abs(v) * 100 < 0.5 * Math.pow(10, -digits)) v = 0;  // no "-0,0 %"
    return (v * 100).toLocaleString("pt-BR", { minimumFractionDigits: digits, maximumFractionDigits: digits }) + " %";
  }

  function buildTerms() {
    var box = $("terms");
    if (box.childElementCount) return;
    TERMS.forEach(function (t) {
      var name = document.createElement("span");
      name.textContent = t[1];
      var track = document.createElement("span");
      track.className = "track";
      var bar = document.createElement("b");
      bar.setAttribute("data-term", t[0]);
      track.appendChild(bar);
      var out = document.createElement("output");
      out.setAttribute("data-term-value", t[0]);
      out.textContent = "-";
      box.appendChild(name);
      box.appendChild(track);
      box.appendChild(out);
    });
  }

  function showTerms(row) {
    TERMS.forEach(function (t) {
      var v = row[force.col[t[0]]];
      if (typeof v !== "number" || !isFinite(v)) v = 0;
      var share = Math.min(1, Math.abs(v)) * 50;
      var bar = document.querySelector('[data-term="' + t[0] + '"]');
      bar.className = v < 0 ? "neg" : "";
      bar.style.left = (v < 0 ? 50 - share : 50) + "%";
      bar.style.width = share + "%";
      document.querySelector('[data-term-value="' + t[0] + '"]').textContent = percent(v, 1);
    });
  }

  // The loop's rate says something only while it drives a wheel; it is judged against the rate
  // that wheel is set to, and a busy machine may slow it a little without harm.
  function showLoopRate(h) {
    var driving = typeof h.tick_rate === "number";
    $("loop-figures").hidden = !driving;
    $("loop-idle").hidden = driving;
    if (!driving) return;
    var rate = $("loop-rate");
    rate.textContent = String(h.ticks_per_second);
    var share = h.ticks_per_second / h.tick_rate;
    rate.className = share >= 0.95 ? "rate-good" : share >= 0.75 ? "rate-fair" : "rate-bad";
    $("loop-normal").textContent = "Normal: cerca de " + h.tick_rate + " por segundo, a taxa do volante. " +
      "Um pouco menos com o computador ocupado nao e defeito.";
    $("loop-p99").textContent = typeof h.interval_p99_ms === "number" ? number(h.interval_p99_ms, 1) : "-";
  }

  function showHealth(h, wheel) {
    $("clip-share").textContent = percent(h.clipped_share, 1);
    $("clip-session").textContent = percent(h.clipped_share_session, 1);
    $("force-peak").textContent = percent(h.peak_sum, 0);
    $("saturating").hidden = !h.saturating;
    var share = Math.max(h.clipped_share || 0, h.clipped_share_session || 0);
    $("clip-hint").hidden = !(share > 0.025);
    showLoopRate(h);
    $("telemetry-rate").textContent = typeof h.telemetry_per_second === "number" ? number(h.telemetry_per_second, 0) : "-";
    $("telemetry-stalled").hidden = !h.telemetry_stalled;
    $("wheel-state").textContent = wheel ? wheelStatusText(wheel) : "-";
  }

  function takeForces(reply) {
    if (!force.col) {
      force.col = {};
      reply.fields.forEach(function (name, i) { force.col[name] = i; });
    }
    // A record that went back (the program started again) replaces what the page holds.
    if (reply.latest < force.latest) force.samples = [];
    var rows = reply.samples;
    for (var i = 0; i < rows.length; i++) force.samples.push(rows[i]);
    if (rows.length) force.latest = rows[rows.length - 1][force.col.seq];
    else force.latest = reply.latest;
    var t = force.col.time;
    if (force.samples.length) {
      var newest = force.samples[force.samples.length - 1][t];
      var drop = 0;
      while (drop < force.samples.length && force.samples[drop][t] < newest - TRACE_SECONDS) drop++;
      if (drop) force.samples.splice(0, drop);
      showTerms(force.samples[force.samples.length - 1]);
    }
    showHealth(reply.health, reply.wheel);
    scheduleDraw();
  }

  function pollForces() {
    force.timer = null;
    if (!forceVisible()) return;
    request("/forces?since=" + force.latest).then(function (reply) {
      setOnline(true);
      takeForces(reply);
    }, function () {
      setOnline(false);
    }).then(function () {
      if (forceVisible() && !force.timer) force.timer = setTimeout(pollForces, FORCE_POLL_MS);
    });
  }

  function pollJournal() {
    force.journalTimer = null;
    if (!forceVisible()) return;
    request("/journal").then(function (reply) {
      var list = $("journal");
      var events = reply.events.slice().reverse();
      while (list.firstChild) list.removeChild(list.firstChild);
      events.forEach(function (e) {
        var li = document.createElement("li");
        var time = document.createElement("time");
        time.textContent = new Date(e.time * 1000).toLocaleTimeString("pt-BR");
        var text = document.createElement("span");
        text.textContent = e.text;
        li.appendChild(time);
        li.appendChild(text);
        list.appendChild(li);
      });
    }, function () {}).then(function () {
      if (forceVisible() && !force.journalTimer) force.journalTimer = setTimeout(pollJournal, JOURNAL_POLL_MS);
    });
  }

  function startForce() {
    buildTerms();
    if (!force.timer) pollForces();
    if (!force.journalTimer) pollJournal();
    startRecordings();
  }

  function scheduleDraw() {
    if (force.drawing || !forceVisible()) return;
    force.drawing = true;
    requestAnimationFrame(function () {
      force.drawing = false;
      drawTraces();
    });
  }

  function prepare(canvas) {
    var ratio = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    var h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
    var ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, w, h);
    return { ctx: ctx, w: w, h: h, ratio: ratio };
  }

  // One trace from -1 to 1 over the last 10 s; `red` marks the segments to draw in red.
  function drawTrace(canvas, value, red, color, clipLines) {
    var c = prepare(canvas);
    var ctx = c.ctx, w = c.w, h = c.h, pad = 6 * c.ratio;
    var y = function (v) { return h / 2 - Math.max(-1.05, Math.min(1.05, v)) * (h / 2 - pad); };
    ctx.lineWidth = c.ratio;
    ctx.strokeStyle = "#2a362f";
    ctx.beginPath(); ctx.moveTo(0, y(0)); ctx.lineTo(w, y(0)); ctx.stroke();
    if (clipLines) {
      ctx.setLineDash([6 * c.ratio, 4 * c.ratio]);
      ctx.strokeStyle = "#ff5c5c";
      ctx.beginPath();
      ctx.moveTo(0, y(1)); ctx.lineTo(w, y(1));
      ctx.moveTo(0, y(-1)); ctx.lineTo(w, y(-1));
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.fillStyle = "#8fa096";
      ctx.font = (11 * c.ratio) + "px system-ui, sans-serif";
      ctx.fillText("+100 %", 4 * c.ratio, y(1) + 12 * c.ratio);
      ctx.fillText("-100 %", 4 * c.ratio, y(-1) - 4 * c.ratio);
    }
    var rows = force.samples;
    if (rows.length < 2) return;
    var t = force.col.time;
    var newest = rows[rows.length - 1][t];
    var x = function (time) { return w - (newest - time) / TRACE_SECONDS * w; };
    ctx.lineWidth = 1.5 * c.ratio;
    [false, true].forEach(function (inRed) {
      ctx.strokeStyle = inRed ? "#ff5c5c" : color;
      ctx.beginPath();
      for (var i = 1; i < rows.length; i++) {
        if (Boolean(red && red(rows[i])) !== inRed) continue;
        ctx.moveTo(x(rows[i - 1][t]), y(value(rows[i - 1])));
        ctx.lineTo(x(rows[i][t]), y(value(rows[i])));
      }
      ctx.stroke();
    });
  }

  function drawTraces() {
    if (!forceVisible() || !force.col) return;
    var col = force.col;
    var level = function (r) { return r[col.level] / 32767; };
    drawTrace($("force-trace"), level, function (r) { return r[col.clipped]; }, "#39ff6a", true);
    drawTrace($("wheel-trace"), function (r) { return r[col.pos] / 32768; }, null, "#5cc8ff", false);
    var trace = $("force-trace");
    trace.setAttribute("data-samples", String(force.samples.length));
    var last = force.samples[force.samples.length - 1];
    if (last) {
      trace.setAttribute("data-last-level", String(last[col.level]));
      trace.setAttribute("data-last-pos", String(last[col.pos]));
    }
  }

  // Drawing stops while the tab is hidden; when it shows again, the next poll asks for what
  // came since the last sample it has, and the program sends all it holds if that is too old.
  document.addEventListener("visibilitychange", function () {
    if (forceVisible()) startForce();
  });
  window.addEventListener("resize", scheduleDraw);
