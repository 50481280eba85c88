  // The settings view (view-config): the effect switches and strengths, start with the system
  // and the vehicle profiles, read again every 2 s while it shows.

  var busy = false;  // a change is on its way: no reload redraws the controls meanwhile

  // The program's table of settings (GET /settings_table): every caption, hint, unit, range and
  // start value the controls show comes from it, so the page writes none of its own. It never
  // changes while the program runs, so it is asked for once (again only after a failure).
  var tableRequest = null;
  var shownTable = null;  // the table once it came, for what is drawn without waiting on it
  function settingsTable() {
    if (!tableRequest) {
      tableRequest = request("/settings_table").then(function (table) {
        shownTable = table;
        return table;
      }, function (error) {
        tableRequest = null;
        throw error;
      });
    }
    return tableRequest;
  }

  // A value of one of the sets' sliders as its caption and unit tell it ("Peso do volante 80%").
  function sliderValueText(key, value) {
    var setting = shownTable.sliders.concat(shownTable.events).filter(function (s) { return s.key === key; })[0];
    return setting.label + " " + value + setting.unit;
  }

  // What a control tells beside its caption: the hint, with the unit and the range.
  function hintText(setting) {
    var unit = setting.unit ? " " + setting.unit : "";
    if (setting.kind === "slider") return setting.hint + " (" + setting.min + " a " + setting.max + unit + ")";
    if (setting.kind === "choice") return setting.hint + " (" + setting.choices.join(", ") + unit + ")";
    return setting.hint;
  }

  function hintElement(setting) {
    var small = document.createElement("span");
    small.className = "hint";
    small.setAttribute("data-hint", setting.key);
    small.textContent = hintText(setting);
    return small;
  }

  // Captions and hints the markup leaves to the table (data-setting-label, data-setting-hint),
  // on every view.
  function fillSettingTexts(table) {
    Object.keys(table).forEach(function (block) {
      table[block].forEach(function (setting) {
        document.querySelectorAll('[data-setting-label="' + setting.key + '"]').forEach(function (label) {
          label.textContent = setting.label;
        });
        document.querySelectorAll('[data-setting-hint="' + setting.key + '"]').forEach(function (hint) {
          hint.textContent = hintText(setting);
        });
      });
    });
  }

  function toggleRow(setting) {
    var key = setting.key;
    var row = document.createElement("label");
    row.className = "row" + (key === "enabled" ? " master" : "");
    var name = document.createElement("span");
    name.className = "name";
    name.textContent = setting.label;
    name.appendChild(hintElement(setting));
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

  // A slider of the table, sent to /set_slider unless `options` makes it another kind
  // ({attribute, change(value)}).
  function sliderRow(setting, options) {
    options = options || {};
    var key = setting.key;
    var row = document.createElement("div");
    row.className = "row slider";
    var id = "slider-" + key;
    var name = document.createElement("label");
    name.className = "name";
    name.htmlFor = id;
    name.textContent = setting.label;
    var out = document.createElement("output");
    out.htmlFor = id;
    var input = document.createElement("input");
    input.type = "range";
    input.min = String(setting.min);
    input.max = String(setting.max);
    input.step = "1";
    input.id = id;
    input.setAttribute(options.attribute || "data-slider", key);
    input.setAttribute("data-unit", setting.unit);
    input.addEventListener("input", function () { out.textContent = input.value + setting.unit; });
    input.addEventListener("change", function () {
      var value = parseInt(input.value, 10);
      if (options.change) options.change(value);
      else send("/set_slider", { key: key, value: value });
    });
    row.appendChild(name);
    row.appendChild(out);
    row.appendChild(hintElement(setting));
    row.appendChild(input);
    return row;
  }

  // A slider's value as it shows it, with its unit.
  function showSliderValue(input, value) {
    input.value = String(value);
    input.parentNode.querySelector("output").textContent = value + input.getAttribute("data-unit");
  }

  function buildControls(table) {
    var toggles = $("toggles");
    if (toggles.childElementCount) return;
    table.switches.forEach(function (s) { toggles.appendChild(toggleRow(s)); });
    table.sliders.forEach(function (s) { $("main-sliders").appendChild(sliderRow(s)); });
    table.events.forEach(function (s) { $("event-sliders").appendChild(sliderRow(s)); });
  }

  // Every control is redrawn from the payload the program answered with, so the page shows
  // what the program holds, not what was asked for.
  // Whose values the controls show (a profile's name, or null for the general values); every
  // change names it, so that a click meant for one vehicle never lands on the next.
  var drawnProfile;

  function showConfig(config) {
    drawnProfile = config.profile;
    var values = {};
    Object.keys(config.event_intensities).forEach(function (k) { values[k] = config.event_intensities[k]; });
    values.peso_pct = config.peso_pct;
    values.retorno_pct = config.retorno_pct;
    var switches = document.querySelectorAll("[data-toggle]");
    for (var i = 0; i < switches.length; i++) {
      switches[i].checked = config.toggles_on[switches[i].getAttribute("data-toggle")] === true;
    }
    var sliders = document.querySelectorAll("[data-slider]");
    for (var j = 0; j < sliders.length; j++) {
      var v = values[sliders[j].getAttribute("data-slider")];
      if (typeof v === "number") showSliderValue(sliders[j], v);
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
    return settingsTable().then(function (table) {
      buildControls(table);
      return request("/config");
    }).then(function (config) {
      setOnline(true);
      if (!busy) showConfig(config);
    }, function () {
      setOnline(false);
      setTimeout(loadConfig, 1000);
    });
  }


  // ---- what the program has to tell about the settings file ----

  // A config.json it could not read is kept beside it under another name; the program says
  // which until the player has read it.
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
    weight.textContent = sliderValueText("peso_pct", profile.values.peso_pct);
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
    settingsTable().then(function () {
      return request("/profiles");
    }).then(function (p) {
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
