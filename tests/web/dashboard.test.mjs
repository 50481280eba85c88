import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, beforeEach, afterEach, describe, test } from "node:test";
import {
  BASE, Program, TELEMETRY_SEND, TEST_WHEEL_BINARY, eventually, getJson, hasTelemetrySend,
  launchBrowser, savedConfig, screenshotPath, settingLabel,
} from "./program.mjs";

const DESKTOP = { width: 1280, height: 860 };
const PHONE = { width: 390, height: 844 };

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

describe("dashboard page against the real program", () => {
  let program;
  let page;

  beforeEach(async () => {
    program = await new Program().start();
    page = await browser.context.newPage();
    await page.setViewportSize(DESKTOP);
  });
  afterEach(async () => {
    await page.close();
    await program.close();
  });

  test("the live panel opens by default and shows the program waiting for the game", async () => {
    await page.goto(BASE + "/");
    await page.locator("#status[data-state=waiting]").waitFor();
    assert.equal(await page.locator("#status-text").textContent(), "Aguardando o jogo");
    assert.equal(await page.locator("#view-live").isVisible(), true);
    assert.equal(await page.locator("#view-config").isVisible(), false);
    assert.equal(await page.locator("[data-field=rpm_max]").textContent(), "2.400");
    await page.screenshot({ path: screenshotPath("live-desktop"), fullPage: true });
    await page.setViewportSize(PHONE);
    await page.screenshot({ path: screenshotPath("live-phone"), fullPage: true });
  });

  test("?config=1 opens the settings view with a control for every switch and slider", async () => {
    await page.goto(BASE + "/?config=1");
    await page.locator("[data-slider=ev_desaceleracao]").waitFor();
    assert.equal(await page.locator("#view-config").isVisible(), true);
    assert.equal(await page.locator("#view-live").isVisible(), false);
    assert.equal(await page.locator("[data-toggle]").count(), 8);
    assert.equal(await page.locator("[data-slider]").count(), 11);
    assert.equal(await page.locator("[data-slider=peso_pct]").inputValue(), "15");
    assert.equal(await page.locator("[data-toggle=use_speed]").isChecked(), true);
    await page.getByText(await settingLabel("use_idle_vib")).waitFor();
    await page.screenshot({ path: screenshotPath("config-desktop"), fullPage: true });
    await page.setViewportSize(PHONE);
    await page.screenshot({ path: screenshotPath("config-phone"), fullPage: true });
  });

  test("every control is built from the program's table, with its hint, unit and range", async () => {
    const table = await getJson("/settings_table");
    await page.goto(BASE + "/?config=1");
    await page.locator("[data-slider=ev_desaceleracao]").waitFor();
    for (const row of [...table.switches, ...table.sliders, ...table.events]) {
      const control = page.locator(`[data-toggle=${row.key}], [data-slider=${row.key}]`);
      assert.equal(await control.count(), 1, row.key);
      const hint = await page.locator(`[data-hint=${row.key}]`).textContent();
      if (row.kind === "slider") {
        assert.deepEqual([await control.getAttribute("min"), await control.getAttribute("max")],
                         [String(row.min), String(row.max)], row.key);
        assert.equal(hint, `${row.hint} (${row.min} a ${row.max} ${row.unit})`, row.key);
        const box = control.locator("xpath=..").locator(".value-box");
        assert.equal(await box.locator("[data-typed]").inputValue(), String(row.start), row.key);
        assert.equal(await box.locator(".unit").textContent(), row.unit, row.key);
      } else {
        assert.equal(hint, row.hint, row.key);
        assert.equal(await control.isChecked(), row.start, row.key);
      }
      const rowText = await control.locator("xpath=ancestor::*[contains(@class,'row')][1]").textContent();
      assert.ok(rowText.includes(row.label), row.key);
    }
    // The page's own code writes none of them: the table is the only place they are. A caption
    // counts as written when it stands alone, quoted or as an element's whole text ("Forca
    // minima do volante", the measurement's own caption, is another text).
    const folder = new URL("../../resources/dashboard/", import.meta.url).pathname;
    const code = readdirSync(folder).map((name) => readFileSync(join(folder, name), "utf8")).join("\n");
    for (const row of Object.values(table).flat()) {
      for (const written of [`"${row.label}"`, `'${row.label}'`, `>${row.label}<`, row.hint]) {
        assert.equal(code.includes(written), false, written);
      }
    }
  });

  test("flipping a switch and moving a slider change /config and config.json", async () => {
    await page.goto(BASE + "/?config=1");
    const speed = page.locator("[data-toggle=use_speed]");
    await speed.waitFor({ state: "attached" });
    await page.getByText(await settingLabel("use_speed")).click();
    await eventually(() => assert.equal(savedConfig(program).use_speed, false));
    assert.equal((await getJson("/config")).toggles.use_speed, false);
    assert.equal(await speed.isChecked(), false);

    const peso = page.locator("[data-slider=peso_pct]");
    await peso.focus();
    for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowRight");
    await eventually(() => assert.equal(savedConfig(program).peso_pct, 20));
    assert.equal((await getJson("/config")).peso_pct, 20);
    assert.equal(await peso.inputValue(), "20");

    // The master switch acts at once but is never saved.
    await page.getByText(await settingLabel("enabled")).click();
    await eventually(async () => assert.equal((await getJson("/state")).enabled, false));
    assert.equal("enabled" in savedConfig(program), false);
  });

  test("a change names the set it was made on, and a refusal says the vehicle changed", async () => {
    await page.goto(BASE + "/?config=1");
    await page.locator("[data-toggle=use_speed]").waitFor({ state: "attached" });
    const sent = page.waitForRequest((r) => r.url() === BASE + "/toggle");
    await page.getByText(await settingLabel("use_speed")).click();
    assert.deepEqual(JSON.parse((await sent).postData()), { key: "use_speed", profile: null });
    await eventually(() => assert.equal(savedConfig(program).use_speed, false));

    // The game switched vehicles meanwhile: the program refuses, with the values now in force.
    const now = await getJson("/config");
    await page.route(BASE + "/toggle", (route) => route.fulfill({
      status: 409, contentType: "application/json",
      body: JSON.stringify({ ...now, profile: "Fendt 942",
                             error: "O veiculo mudou: confira os valores e tente de novo" }),
    }));
    await page.getByText(await settingLabel("use_speed")).click();
    const error = page.locator("#profile-error");
    await error.waitFor();
    assert.equal(await error.textContent(), "O veiculo mudou: confira os valores e tente de novo");
    assert.equal(await page.locator("#offline-banner").isVisible(), false);
    assert.equal(savedConfig(program).use_speed, false);
  });

  test("the start switch writes and removes the autostart entry, and shows a failure", async () => {
    await page.goto(BASE + "/?config=1");
    const input = page.locator("#autostart");
    await eventually(async () => assert.equal((await getJson("/autostart")).enabled, false));
    assert.equal(await input.isChecked(), false);

    await page.getByText("Iniciar com o sistema").click();
    await eventually(() => assert.match(readFileSync(program.autostartEntry, "utf8"),
                                        new RegExp(`^Exec="${program.exe}"$`, "m")));
    await eventually(async () => assert.equal(await input.isChecked(), true));
    assert.equal(await page.locator("#autostart-error").isVisible(), false);
    // Not a setting of config.json: the system holds it.
    assert.equal(existsSync(program.configPath), false);

    await page.getByText("Iniciar com o sistema").click();
    await eventually(() => assert.equal(existsSync(program.autostartEntry), false));
    await eventually(async () => assert.equal(await input.isChecked(), false));

    // A file where the autostart folder should be: the switch stays off and says why.
    rmSync(join(program.configHome, "autostart"), { recursive: true });
    writeFileSync(join(program.configHome, "autostart"), "");
    await page.getByText("Iniciar com o sistema").click();
    const error = page.locator("#autostart-error");
    await error.waitFor();
    assert.equal(await error.textContent(), "Nao foi possivel ativar o inicio com o sistema");
    assert.equal(await input.isChecked(), false);
    await page.screenshot({ path: screenshotPath("config-autostart-error"), fullPage: true });
  });

  test("what the page set survives a restart", async () => {
    await page.goto(BASE + "/?config=1");
    const marcha = page.locator("[data-slider=ev_marcha]");
    await marcha.waitFor();
    await marcha.fill("64");
    await eventually(() => assert.equal(savedConfig(program).ev_marcha, 64));
    await program.stop();
    await program.start();
    await page.reload();
    await page.waitForFunction(() => document.querySelector("[data-slider=ev_marcha]")?.value === "64");
    assert.equal((await getJson("/config")).event_intensities.ev_marcha, 64);
  });

  test("the page says so when the program cannot be reached", async () => {
    await page.goto(BASE + "/");
    await page.locator("#status[data-state=waiting]").waitFor();
    await program.stop();
    await page.locator("#status[data-state=offline]").waitFor();
    assert.equal(await page.locator("#offline-banner").isVisible(), true);
    await page.screenshot({ path: screenshotPath("offline-desktop"), fullPage: true });
  });

  test("the live panel shows values sent with ffb_telemetry_send, and says so when they stop coming", {
    skip: hasTelemetrySend() ? false : `${TELEMETRY_SEND} is not built yet`,
  }, async () => {
    await page.goto(BASE + "/");
    const sender = spawn(TELEMETRY_SEND, [], { env: program.env(), stdio: ["pipe", "ignore", "inherit"] });
    // A game drives while it sends a body every 100 ms; stdin stays open so it stays connected.
    const body = "BODY§37.5§3§Trator Sao Joao§1";
    let sending = null;
    const send = () => { sending = setInterval(() => sender.stdin.write(body), 100); };
    try {
      sender.stdin.write("HEADER§Speed§Gear§VehicleName§IsEngineStarted" + body);
      send();
      await page.locator("#status[data-state=connected]").waitFor();
      assert.equal(await page.locator("#status-text").textContent(), "Jogo conectado");
      await page.waitForFunction(() => document.querySelector("[data-field=vehicle_name]").textContent === "Trator Sao Joao");
      assert.equal(await page.locator("[data-field=speed]").textContent(), "38");
      assert.equal(await page.locator("[data-field=gear]").textContent(), "3");
      assert.equal(await page.locator("#engine-chip").textContent(), "Motor ligado");
      assert.equal(await page.locator("#live-stalled").isVisible(), false);
      await page.screenshot({ path: screenshotPath("live-connected-desktop"), fullPage: true });

      // Paused: still connected, the last values stay, marked as no longer live, in the header
      // and on the panel.
      clearInterval(sending);
      await page.locator("#status[data-state=stalled]").waitFor();
      assert.equal(await page.locator("#status-text").textContent(), "Telemetria parada");
      await page.locator("#live-stalled", { hasText: "Telemetria parada" }).waitFor();
      assert.equal(await page.locator("[data-field=speed]").textContent(), "38");
      assert.ok(await page.locator("body.stalled").count());
      await page.screenshot({ path: screenshotPath("live-stalled-desktop"), fullPage: true });

      send();
      await page.locator("#status[data-state=connected]").waitFor();
      assert.equal(await page.locator("#live-stalled").isVisible(), false);
    } finally {
      clearInterval(sending);
      sender.stdin.end();
      sender.kill();
    }
  });
});

describe("the wheel on the page", () => {
  let program;
  let page;
  afterEach(async () => {
    await page.close();
    await program.close();
  });
  const open = async (path, config) => {
    program = new Program({ binary: TEST_WHEEL_BINARY });
    if (config) writeFileSync(program.configPath, JSON.stringify(config));
    await program.start();
    page = await browser.context.newPage();
    await page.setViewportSize(DESKTOP);
    await page.goto(BASE + path);
  };

  test("without a wheel the header says the program is searching, on every view", async () => {
    program = await new Program().start();
    page = await browser.context.newPage();
    for (const path of ["/", "/?config=1"]) {
      await page.goto(BASE + path);
      await page.locator("#wheel-status[data-state=searching]").waitFor();
      assert.equal(await page.locator("#wheel-status-text").textContent(), "Procurando volante...");
    }
    await page.getByText("Nenhum volante com force feedback conectado.").waitFor();
  });

  test("the wheel in use shows in the header and in the list, and choosing it is kept", async () => {
    await open("/?config=1");
    await page.locator("#wheel-status[data-state=in_use]").waitFor({ timeout: 10000 });
    assert.equal(await page.locator("#wheel-status-text").textContent(), "Volante: Volante de teste");
    const row = page.locator(".row.wheel");
    assert.equal(await row.count(), 1);
    assert.equal(await row.locator("input").isChecked(), true);  // the first, by default
    assert.equal(await row.locator(".chip").textContent(), "Em uso");
    await page.screenshot({ path: screenshotPath("config-wheel-desktop"), fullPage: true });

    await row.locator("input").dispatchEvent("change");
    await eventually(() => assert.deepEqual(savedConfig(program).wheel,
      { name: "Volante de teste", guid: "03000000746500007777000000000000" }));
    assert.deepEqual((await getJson("/wheels")).choice, savedConfig(program).wheel);
  });

  test("a chosen wheel that is absent is waited for until the first is asked for", async () => {
    const absent = { name: "G29 Driving Force", guid: "030000006d0400004ec2000000000000" };
    await open("/", { peso_pct: 30, wheel: absent });
    await page.locator("#wheel-status[data-state=waiting]").waitFor({ timeout: 10000 });
    assert.equal(await page.locator("#wheel-status-text").textContent(), "Aguardando G29 Driving Force");
    await page.locator("#tab-config").click();
    const notice = page.locator("#wheel-waiting");
    await notice.waitFor();
    assert.match(await notice.textContent(), /O volante escolhido \(G29 Driving Force\) nao esta conectado/);
    await page.screenshot({ path: screenshotPath("config-wheel-waiting-desktop"), fullPage: true });

    await page.getByText("Usar o primeiro volante").click();
    await page.locator("#wheel-status[data-state=in_use]").waitFor({ timeout: 10000 });
    assert.equal(await notice.isVisible(), false);
    const saved = await eventually(() => {
      const config = savedConfig(program);
      assert.equal("wheel" in config, false);
      return config;
    });
    assert.equal(Object.keys(saved).length, 18);
    assert.equal(saved.peso_pct, 30);
  });
});

test("the program folder gets no config.json until something changes", async () => {
  const program = await new Program().start();
  try {
    await getJson("/state");
    await getJson("/config");
    assert.equal(existsSync(program.configPath), false);
  } finally {
    await program.close();
  }
});

test("an unreadable config.json is kept beside it at start, and the page says so from the first look until dismissed", async () => {
  const broken = '{"peso_pct": 40, "profiles": {},}';
  const program = new Program();
  writeFileSync(program.configPath, broken);
  await program.start();
  const page = await browser.context.newPage();
  try {
    await page.setViewportSize(DESKTOP);
    // The live panel, before anything was changed.
    await page.goto(BASE + "/");
    const notice = page.locator("#settings-notice");
    await notice.waitFor();
    assert.equal(await page.locator("#view-live").isVisible(), true);
    assert.match(await page.locator("#settings-notice-text").textContent(),
                 /voltou ao valor inicial.*guardado como config\.json\.ilegivel.*de novo o nome config\.json/);
    assert.equal(readFileSync(join(program.folder, "config.json.ilegivel"), "utf8"), broken);
    assert.equal(savedConfig(program).peso_pct, 15, "the start values are what is written now");
    await page.screenshot({ path: screenshotPath("config-file-kept"), fullPage: true });

    await page.getByText("Entendi").click();
    await notice.waitFor({ state: "hidden" });
    assert.equal((await getJson("/settings_notice")).notice, "");
    await page.goto(BASE + "/?config=1");
    await page.locator("[data-toggle=use_speed]").waitFor({ state: "attached" });
    await getJson("/settings_notice");
    assert.equal(await notice.isVisible(), false);
  } finally {
    await page.close();
    await program.close();
  }
});

// A file that reads in part keeps what it gave in force, and is kept only when a change would
// write over it.
test("a config.json that reads in part is kept at the first change", async () => {
  const partial = '{"peso_pct": 40, "profiles": []}';
  const program = new Program();
  writeFileSync(program.configPath, partial);
  await program.start();
  const page = await browser.context.newPage();
  try {
    await page.goto(BASE + "/?config=1");
    await page.locator("[data-toggle=use_speed]").waitFor({ state: "attached" });
    assert.equal((await getJson("/config")).peso_pct, 40);
    assert.equal(await page.locator("#settings-notice").isVisible(), false);
    assert.equal(readFileSync(program.configPath, "utf8"), partial);
    await page.getByText(await settingLabel("use_speed")).click();
    await page.locator("#settings-notice").waitFor();
    assert.equal(readFileSync(join(program.folder, "config.json.ilegivel"), "utf8"), partial);
    // The notice shows once the old file is kept; the new one is written just after.
    await eventually(() => assert.equal(savedConfig(program).peso_pct, 40));
  } finally {
    await page.close();
    await program.close();
  }
});
