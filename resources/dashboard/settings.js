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
    // Named outright: the way back's button in the row would otherwise be what the label labels.
    input.id = "toggle-" + key;
    row.htmlFor = input.id;
    input.addEventListener("change", function () { send("/toggle", { key: key }); });
    sw.appendChild(input);
    sw.appendChild(document.createElement("span"));
    row.appendChild(name);
    // The master switch is no kept setting: every start begins on, so it has no way back.
    if (key !== "enabled") {
      row.appendChild(resetButton(setting, function () {
        send("/toggle", { key: key, value: setting.start });
      }));
    }
    row.appendChild(sw);
    return row;
  }

  // ---- the way back to a start value, and typed values ----

  // A small button beside a control that brings the setting back to its start value: the
  // table's, or for a wheel's own setting the value its kind starts from. Usable only while the
  // value differs from it.
  var RESET_ICON = '<svg viewBox="0 0 24 24" width="16" height="16" aria-hidden="true">' +
    '<path d="M5 12a7 7 0 1 0 2.1-5" fill="none" stroke="currentColor" stroke-width="2.2" stroke-linecap="round"/>' +
    '<path d="M4 3v5h5" fill="none" stroke="currentColor" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/></svg>';

  function resetButton(setting, reset) {
    var button = document.createElement("button");
    button.type = "button";
    button.className = "reset";
    button.setAttribute("data-reset", setting.key);
    button.setAttribute("aria-label", "Voltar " + setting.label + " ao valor inicial");
    button.innerHTML = RESET_ICON;
    button.addEventListener("click", function (event) {
      // Inside a switch's label a click would flip the switch too.
      event.preventDefault();
      reset();
    });
    return button;
  }

  // `shown` is the start value as the player reads it.
  function showReset(button, atStart, shown) {
    button.disabled = atStart;
    button.title = "Valor inicial: " + shown;
  }

  // A typed value: a whole number within the setting's range, else null.
  function typedValue(text, setting) {
    var trimmed = String(text).trim();
    if (!/^-?[0-9]+$/.test(trimmed)) return null;
    var value = parseInt(trimmed, 10);
    return value < setting.min || value > setting.max ? null : value;
  }

  // The player is typing or dragging: no redraw may take the control from under the hand.
  function editing() {
    var active = document.activeElement;
    return Boolean(active) && (active.type === "range" || active.type === "number");
  }

  // A slider of the table with a number field bound to it, sent to /set_slider unless `options`
  // makes it another kind ({attribute, change(value), start()}: start() is the value its way
  // back goes to, the table's start unless given).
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
    var input = document.createElement("input");
    input.type = "range";
    input.min = String(setting.min);
    input.max = String(setting.max);
    input.step = "1";
    input.id = id;
    input.setAttribute(options.attribute || "data-slider", key);
    input.setAttribute("data-unit", setting.unit);
    row.startValue = options.start || function () { return setting.start; };

    var box = document.createElement("span");
    box.className = "value-box";
    var typed = document.createElement("input");
    typed.type = "number";
    typed.className = "typed";
    typed.min = String(setting.min);
    typed.max = String(setting.max);
    typed.step = "1";
    typed.inputMode = "numeric";
    typed.setAttribute("data-typed", key);
    typed.setAttribute("aria-label", setting.label + ", valor");
    var unit = document.createElement("span");
    unit.className = "unit";
    unit.textContent = setting.unit;
    var error = document.createElement("span");
    error.className = "error";
    error.setAttribute("role", "alert");
    error.setAttribute("data-typed-error", key);
    error.hidden = true;

    function showTypedError(text) {
      error.textContent = text;
      error.hidden = !text;
      if (text) typed.setAttribute("aria-invalid", "true");
      else typed.removeAttribute("aria-invalid");
    }
    function commit(value) {
      showTypedError("");
      input.value = String(value);
      typed.value = String(value);
      if (options.change) options.change(value);
      else send("/set_slider", { key: key, value: value });
    }
    input.addEventListener("input", function () {
      typed.value = input.value;
      showTypedError("");
    });
    input.addEventListener("change", function () { commit(parseInt(input.value, 10)); });
    // Taken when the field is left or Enter pressed; anything that is not a whole number within
    // the range is shown as refused and never sent.
    typed.addEventListener("change", function () {
      var value = typedValue(typed.value, setting);
      if (value === null) {
        showTypedError("Use um numero inteiro de " + setting.min + " a " + setting.max +
          (setting.unit ? " " + setting.unit : "") + ".");
        return;
      }
      commit(value);
    });
    box.appendChild(typed);
    box.appendChild(unit);
    box.appendChild(resetButton(setting, function () { commit(row.startValue()); }));
    row.appendChild(name);
    row.appendChild(box);
    row.appendChild(hintElement(setting));
    row.appendChild(input);
    row.appendChild(error);
    return row;
  }

  // A slider's value as the program holds it, in the slider and its field (unless the player is
  // in the field, or left it refused), and whether its way back is open.
  function showSliderValue(input, value) {
    input.value = String(value);
    var row = input.closest(".row");
    var typed = row.querySelector("[data-typed]");
    if (document.activeElement !== typed && !typed.hasAttribute("aria-invalid")) typed.value = String(value);
    var start = row.startValue();
    showReset(row.querySelector("[data-reset]"), value === start, start + input.getAttribute("data-unit"));
  }

  function buildControls(table) {
    var toggles = $("toggles");
    if (toggles.childElementCount) return;
    // The master switch belongs to neither a vehicle's feel nor the wheel: it heads the view.
    table.switches.forEach(function (s) { (s.key === "enabled" ? $("master-switch") : toggles).appendChild(toggleRow(s)); });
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
      var key = switches[i].getAttribute("data-toggle");
      switches[i].checked = config.toggles_on[key] === true;
      var reset = switches[i].closest(".row").querySelector("[data-reset]");
      var start = shownTable.switches.filter(function (s) { return s.key === key; })[0].start;
      if (reset) showReset(reset, switches[i].checked === start, start ? "ligado" : "desligado");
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

  // The whole set in force back to its start values: the general values, or the profile of the
  // vehicle now driven, which stays. Asked first, as deleting a profile is; the change names the
  // set it was asked for, so a vehicle switched meanwhile refuses it.
  $("reset-set").addEventListener("click", function () {
    var set = drawnProfile ? "o perfil de " + drawnProfile : "os valores gerais";
    var others = drawnProfile ? "os valores gerais, os outros perfis" : "os perfis dos veiculos";
    if (!window.confirm("Voltar " + set + " aos valores iniciais? Todos os efeitos, o peso, o retorno e os " +
        "eventos voltam ao inicio; " + others + " e o volante ficam como estao.")) return;
    send("/reset", {});
  });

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
    if (!$("view-config").hidden && !busy && !editing()) {
      loadConfig();
      loadAutostart();
    }
  }, 2000);
