// The way back to the start values on the page, a typed value and the kind of wheel, against the
// real program: every start value, range and kind's value is the program's table's.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, afterEach, before, beforeEach, describe, test } from "node:test";
import {
  BASE, Program, TEST_WHEEL_BINARY, eventually, getJson, launchBrowser, savedConfig, screenshotPath,
} from "./program.mjs";

const post = (path, body) => fetch(BASE + path, { method: "POST", body: JSON.stringify(body) });

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

describe("the settings' way back and typed values", () => {
  let program;
  let page;
  let table;
  const start = (key) => [...table.switches, ...table.sliders, ...table.events].find((r) => r.key === key).start;

  beforeEach(async () => {
    program = await new Program().start();
    table = await getJson("/settings_table");
    // Away from the start values, as a player left them.
    await post("/set_slider", { key: "peso_pct", value: 40 });
    await post("/set_slider", { key: "ev_marcha", value: 70 });
    await post("/toggle", { key: "use_rpm_vib", value: false });
    page = await browser.context.newPage();
    await page.goto(BASE + "/?config=1");
    await page.locator("[data-typed=peso_pct]").waitFor();
    await eventually(async () => assert.equal(await page.locator("[data-typed=peso_pct]").inputValue(), "40"));
  });
  afterEach(async () => {
    await page.close();
    await program.close();
  });

  test("one setting goes back to its start value, the others stay", async () => {
    const reset = (key) => page.locator(`[data-reset=${key}]`);
    assert.equal(await reset("peso_pct").isDisabled(), false);
    assert.equal(await reset("retorno_pct").isDisabled(), true, "at its start value already");
    await reset("peso_pct").click();
    await eventually(() => assert.equal(savedConfig(program).peso_pct, start("peso_pct")));
    await eventually(async () => assert.equal(await reset("peso_pct").isDisabled(), true));
    assert.equal(await page.locator("[data-slider=peso_pct]").inputValue(), String(start("peso_pct")));

    // A switch's way back sets it, inside its label, without flipping it twice.
    await reset("use_rpm_vib").click();
    await eventually(() => assert.equal(savedConfig(program).use_rpm_vib, start("use_rpm_vib")));
    await eventually(async () =>
      assert.equal(await page.locator("[data-toggle=use_rpm_vib]").isChecked(), start("use_rpm_vib")));
    assert.equal(savedConfig(program).ev_marcha, 70);
    assert.equal(await page.locator("[data-reset=enabled]").count(), 0, "the master switch is never kept");
  });

  test("the whole set goes back only once the player confirms", async () => {
    const before = savedConfig(program);
    let asked = "";
    page.once("dialog", (dialog) => { asked = dialog.message(); dialog.dismiss(); });
    await page.locator("#reset-set").click();
    await eventually(() => assert.match(asked, /valores gerais aos valores iniciais/));
    await page.waitForTimeout(300);
    assert.deepEqual(savedConfig(program), before);
    assert.equal(await page.locator("[data-typed=ev_marcha]").inputValue(), "70");

    page.once("dialog", (dialog) => dialog.accept());
    await page.locator("#reset-set").click();
    await eventually(() => {
      const saved = savedConfig(program);
      for (const row of [...table.switches.filter((r) => r.key !== "enabled"), ...table.sliders, ...table.events]) {
        assert.equal(saved[row.key], row.start, row.key);
      }
    });
    await eventually(async () => assert.equal(await page.locator("[data-typed=ev_marcha]").inputValue(),
                                              String(start("ev_marcha"))));
    await eventually(async () =>
      assert.equal(await page.locator("[data-toggle=use_rpm_vib]").isChecked(), start("use_rpm_vib")));
    const journal = (await getJson("/journal")).events.map((e) => e.text);
    assert.ok(journal.some((line) => line.includes("Valores iniciais restaurados")), journal.join("\n"));
  });

  test("a typed value within the range is taken, one outside it is shown and not sent", async () => {
    const retorno = table.sliders.find((r) => r.key === "retorno_pct");
    const field = page.locator("[data-typed=retorno_pct]");
    const error = page.locator("[data-typed-error=retorno_pct]");
    await field.fill("40");
    await field.press("Enter");
    await eventually(() => assert.equal(savedConfig(program).retorno_pct, 40));
    assert.equal(await page.locator("[data-slider=retorno_pct]").inputValue(), "40");
    assert.equal(await error.isHidden(), true);

    for (const bad of [String(retorno.max + 1), String(retorno.min - 1), "12.5", ""]) {
      await field.fill(bad);
      await field.press("Enter");
      await eventually(async () => assert.equal(await error.isVisible(), true, bad));
      assert.equal(await error.textContent(), `Use um numero inteiro de ${retorno.min} a ${retorno.max} ${retorno.unit}.`);
      assert.equal(await field.getAttribute("aria-invalid"), "true");
      await page.waitForTimeout(200);
      assert.equal(savedConfig(program).retorno_pct, 40, bad);
      assert.equal((await getJson("/config")).retorno_pct, 40, bad);
    }
    await page.screenshot({ path: screenshotPath("config-typed-refused") });
    await field.fill(String(retorno.max));
    await field.press("Enter");
    await eventually(() => assert.equal(savedConfig(program).retorno_pct, retorno.max));
    assert.equal(await error.isHidden(), true);
    assert.equal(await field.getAttribute("aria-invalid"), null);
  });
});

const missing = !TEST_WHEEL_BINARY || !existsSync(TEST_WHEEL_BINARY);
const GUID = "03000000746500007777000000000000";

test("a kind of wheel sets its values, is kept, and the way back of a wheel setting goes to the kind's value", {
  skip: missing ? "ffb_tray_test_wheel is not built" : false,
  timeout: 60_000,
}, async () => {
  const program = Program.withWheel("0");
  await program.start();
  const page = await browser.context.newPage();
  try {
    const kinds = (await getJson("/settings_table")).wheel.find((r) => r.key === "kind").choices;
    await page.goto(BASE + "/?config=1");
    await page.locator("#wheel-response").waitFor({ timeout: 15_000 });
    const belt = kinds.find((k) => k.key === "correia");
    await page.locator("[data-kind=correia]").click();
    await eventually(() => assert.equal(savedConfig(program).wheel_settings[GUID].kind, "correia"));
    const saved = savedConfig(program).wheel_settings[GUID];
    for (const key of ["min_force", "max_force", "curve", "tick_rate"]) assert.equal(saved[key], belt[key], key);
    await eventually(async () => assert.equal(await page.locator("[data-kind=correia]").getAttribute("aria-pressed"), "true"));
    assert.equal(await page.locator("[data-kind=engrenagem]").getAttribute("aria-pressed"), "false");
    assert.equal(await page.locator("[data-typed=min_force]").inputValue(), String(belt.min_force));

    // A later change keeps the kind and the other values; its way back is the kind's value.
    const field = page.locator("[data-typed=min_force]");
    await field.fill(String(belt.min_force + 9));
    await field.press("Enter");
    await eventually(() => assert.equal(savedConfig(program).wheel_settings[GUID].min_force, belt.min_force + 9));
    assert.equal(savedConfig(program).wheel_settings[GUID].kind, "correia");
    assert.equal(savedConfig(program).wheel_settings[GUID].curve, belt.curve);
    await page.locator("[data-reset=min_force]").click();
    await eventually(() => assert.equal(savedConfig(program).wheel_settings[GUID].min_force, belt.min_force));
    await page.locator("#wheel-response").screenshot({ path: screenshotPath("config-wheel-kind") });
  } finally {
    await page.close();
    await program.close();
  }
});
