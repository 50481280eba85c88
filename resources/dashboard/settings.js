  // The settings view (view-config): the effect switches and strengths, start with the system
  // and the vehicle profiles, read again every 2 s while it shows.

  var MAIN_SLIDERS = [
    { key: "peso_pct", label: "Peso do volante", hint: "Quanto o volante pesa e segura o centro." },
    { key: "retorno_pct", label: "Retorno ao centro", hint: "Mais alto: volta mais solto e rapido ao centro." }
  ];
  var busy = false;  // a change is on its way: no reload redraws the controls meanwhile

  // The same truth rule the program uses for a switch a hand-edited file gave another type.
  function truthy(v) {
    if (v === null || v === false || v === 0 || v === "") return false;
    if (Array.isArray(v)) return v.length > 0;
    if (typeof v === "object") return Object.keys(v).length > 0;
    return Boolean(v);
  }

  function toggleRow(key, label, master) {
    var row = document.createElement("label");
    row.className = "row" + (master ? " master" : "");
    var name = document.createElement("span");
    name.className = "name";
    name.textContent = label;
    var sw = document.createElement("span");
    sw.className = "switch";
    var input = document.createElement("input");
    input.type = "checkbox";
    input.setAttribute("role", "switch");
    input.setAttribute("data-toggle", key);
    input.addEventListener("change", function () { send("/toggle", { key: key }); });
    sw.appendChild(input);
    sw.appendChild(document.createElement("span"));
    row.appendChild(name);
    row.appendChild(sw);
    return row;
  }

  // A percentage slider of the values in force, sent to /set_slider; `options` makes it another
  // kind ({min, max, unit, attribute, change(value)}).
  function sliderRow(key, label, hint, options) {
    options = options || {};
    var unit = options.unit === undefined ? "%" : options.unit;
    var row = document.createElement("div");
    row.className = "row slider";
    var id = "slider-" + key;
    var name = document.createElement("label");
    name.className = "name";
    name.htmlFor = id;
    name.textContent = label;
    var out = document.createElement("output");
    out.htmlFor = id;
    var input = document.createElement("input");
    input.type = "range";
    input.min = String(options.min === undefined ? 0 : options.min);
    input.max = String(options.max === undefined ? 100 : options.max);
    input.step = "1";
    input.id = id;
    input.setAttribute(options.attribute || "data-slider", key);
    input.addEventListener("input", function () { out.textContent = input.value + unit; });
    input.addEventListener("change", function () {
      var value = parseInt(input.value, 10);
      if (options.change) options.change(value);
      else send("/set_slider", { key: key, value: value });
    });
    row.appendChild(name);
    row.appendChild(out);
    if (hint) {
      var small = document.createElement("span");
      small.className = "hint";
      small.textContent = hint;
      row.appendChild(small);
    }
    row.appendChild(input);
    return row;
  }

  function buildControls(config) {
    var toggles = $("toggles");
    if (!toggles.childElementCount) {
      Object.keys(config.toggles).forEach(function (key) {
        toggles.appendChild(toggleRow(key, config.toggle_labels[key] || key, key === "enabled"));
      });
      MAIN_SLIDERS.forEach(function (s) { $("main-sliders").appendChild(sliderRow(s.key, s.label, s.hint)); });
      Object.keys(config.event_intensities).forEach(function (key) {
        $("event-sliders").appendChild(sliderRow(key, config.event_intensity_labels[key] || key));
      });
    }
  }

  // Every control is redrawn from the payload the program answered with, so the page shows
  // what the program holds, not what was asked for.
  // Whose values the controls show (a profile's name, or null for the general values); every
  // change names it, so that a click meant for one vehicle never lands on the next.
  var drawnProfile;

  function showConfig(config) {
    drawnProfile = config.profile;
    buildControls(config);
    var values = {};
    Object.keys(config.event_intensities).forEach(function (k) { values[k] = config.event_intensities[k]; });
    values.peso_pct = config.peso_pct;
    values.retorno_pct = config.retorno_pct;
    var switches = document.querySelectorAll("[data-toggle]");
    for (var i = 0; i < switches.length; i++) {
      switches[i].checked = truthy(config.toggles[switches[i].getAttribute("data-toggle")]);
    }
    var sliders = document.querySelectorAll("[data-slider]");
    for (var j = 0; j < sliders.length; j++) {
      var v = values[sliders[j].getAttribute("data-slider")];
      if (typeof v === "number") {
        sliders[j].value = String(v);
        sliders[j].parentNode.querySelector("output").textContent = v + "%";
      }
    }
  }

  // Changes go out one after another: two in flight at once could be served out of order and
  // leave the program on the older value.
  var queue = Promise.resolve();
  var pending = 0;
  function send(path, body) {
    // The set the control belonged to when it was used.
    if (drawnProfile !== undefined && body.key !== "enabled") body.profile = drawnProfile;
    busy = true;
    pending++;
    queue = queue.then(function () {
      return request(path, body).then(function (config) {
        setOnline(true);
        showProfileError("");
        if (pending === 1) showConfig(config);
        // The first save may have had something to tell about the file.
        loadNotice();
      }, function (error) {
        if (error.status === 409 && error.body) {
          // The game switched vehicles: the values now in force are shown, nothing changed.
          showProfileError(error.body.error);
          showConfig(error.body);
          return;
        }
        setOnline(false);
        loadConfig();
      });
    }).then(function () {
      pending--;
      busy = pending > 0;
    });
  }

  function loadConfig() {
    loadNotice();
    return request("/config").then(function (config) {
      setOnline(true);
      if (!busy) showConfig(config);
    }, function () {
      setOnline(false);
      setTimeout(loadConfig, 1000);
    });
  }


  // ---- what the program has to tell about the settings file ----

  // A config.json it could not read is kept beside it under another name; the program says
  // which, above every view, until the player has read it.
  function showNotice(reply) {
    $("settings-notice-text").textContent = reply.notice || "";
    $("settings-notice").hidden = !reply.notice;
  }

  function loadNotice() {
    request("/settings_notice").then(showNotice, function () {});
  }

  $("settings-notice-dismiss").addEventListener("click", function () {
    request("/settings_notice/dismiss", {}).then(showNotice, function () { setOnline(false); });
  });

  // ---- start with the system ----

  // The truth is the system's (the registry on Windows, the autostart folder on Linux), read
  // anew each time; a change that failed comes back with the switch as it was and the reason.
  function showAutostart(reply, withError) {
    $("autostart").checked = reply.enabled === true;
    if (!withError) return;
    $("autostart-error").textContent = reply.error || "";
    $("autostart-error").hidden = !reply.error;
  }

  function loadAutostart() {
    return request("/autostart").then(function (reply) {
      if (!$("autostart").disabled) showAutostart(reply, false);
    }, function () {});
  }

  $("autostart").addEventListener("change", function () {
    var input = $("autostart");
    input.disabled = true;
    request("/autostart", { enabled: input.checked }).then(function (reply) {
      showAutostart(reply, true);
    }, function () {
      setOnline(false);
    }).then(function () {
      input.disabled = online === false;
      loadAutostart();
    });
  });

  // ---- profiles ----

  // The settings above are always the ones in force: the general ones, or the profile of the
  // vehicle the game reports. When that changes, the controls are read again.
  var PROFILE_POLL_MS = 1000;
  var shownProfile;  // undefined until the first reply; then the active name or null
  var profileBusy = false;

  function profileRow(profile, active) {
    var row = document.createElement("div");
    row.className = "row profile-row";
    row.setAttribute("data-profile", profile.name);
    var name = document.createElement("span");
    name.className = "name";
    name.textContent = profile.name;
    name.title = profile.name;
    row.appendChild(name);
    if (active) {
      var chip = document.createElement("span");
      chip.className = "chip on";
      chip.textContent = "Em uso";
      row.appendChild(chip);
    }
    var weight = document.createElement("span");
    weight.className = "chip";
    weight.textContent = "Peso " + profile.values.peso_pct + "%";
    row.appendChild(weight);
    var remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = "Apagar";
    remove.addEventListener("click", function () { deleteProfile(profile.name); });
    row.appendChild(remove);
    return row;
  }

  function showProfiles(p) {
    var active = p.active;
    $("profile-name").textContent = active === null ? "Geral" : active;
    $("profile").classList.toggle("in-profile", active !== null);
    var note;
    if (active !== null) note = "Mudancas de efeitos e forcas, nesta tela ou no menu da bandeja, vao para o perfil de " + active + ".";
    else if (p.vehicle) note = "Os valores gerais valem para " + p.vehicle + ", que nao tem perfil proprio.";
    else note = "Os valores gerais valem para todos os veiculos.";
    $("profile-note").textContent = note;
    $("profile-save").hidden = active !== null || !p.vehicle;
    $("profile-general").hidden = active === null;

    // Rebuilt only when it changed, so a click on a button is never lost to a redraw.
    var drawn = JSON.stringify([active, p.profiles]);
    var list = $("profile-list");
    if (list.getAttribute("data-drawn") === drawn) return afterProfiles(p, active);
    list.setAttribute("data-drawn", drawn);
    list.textContent = "";
    if (!p.profiles.length) {
      var empty = document.createElement("div");
      empty.className = "empty";
      empty.textContent = "Nenhum perfil salvo.";
      list.appendChild(empty);
    }
    p.profiles.forEach(function (profile) { list.appendChild(profileRow(profile, profile.name === active)); });
    afterProfiles(p, active);
  }

  function afterProfiles(p, active) {
    $("profile-save").setAttribute("data-vehicle", p.vehicle);
    var changed = shownProfile !== undefined && shownProfile !== active;
    shownProfile = active;
    if (changed) loadConfig();
  }

  function showProfileError(text) {
    $("profile-error").textContent = text || "";
    $("profile-error").hidden = !text;
  }

  // A refusal comes back as 400 with the reason in `error`.
  function profileRequest(path, body) {
    profileBusy = true;
    return fetch(path, { method: "POST", cache: "no-store", body: JSON.stringify(body) }).then(function (reply) {
      return reply.json();
    }).then(function (p) {
      setOnline(true);
      showProfileError(p.error);
      showProfiles(p);
      loadConfig();
    }, function () {
      setOnline(false);
    }).then(function () { profileBusy = false; });
  }

  function deleteProfile(name) {
    if (!window.confirm("Apagar o perfil de " + name + "? Os valores gerais voltam a valer para esse veiculo.")) return;
    profileRequest("/profiles/delete", { name: name });
  }

  $("profile-save").addEventListener("click", function () {
    profileRequest("/profiles/save", { vehicle: $("profile-save").getAttribute("data-vehicle") || "" });
  });
  $("profile-general").addEventListener("click", function () {
    if (shownProfile) deleteProfile(shownProfile);
  });

  function pollProfiles() {
    var next = function () { setTimeout(pollProfiles, PROFILE_POLL_MS); };
    if (profileBusy || $("view-config").hidden) return next();
    request("/profiles").then(function (p) {
      if (!profileBusy) showProfiles(p);
    }, function () {}).then(next);
  }

  // Switches flipped from the tray menu show up here too.
  setInterval(function () {
    var dragging = document.activeElement && document.activeElement.type === "range";
    if (!$("view-config").hidden && !busy && !dragging) {
      loadConfig();
      loadAutostart();
    }
  }, 2000);
