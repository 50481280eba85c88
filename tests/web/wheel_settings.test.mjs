// The wheel's own settings on the page ("Volante"), against the program with its recording wheel.
import assert from "node:assert/strict";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { BASE, Program, TEST_WHEEL_BINARY, eventually, getJson, launchBrowser, savedConfig, screenshotPath } from "./program.mjs";

const missing = !TEST_WHEEL_BINARY || !existsSync(TEST_WHEEL_BINARY);
const GUID = "03000000746500007777000000000000";

let browser;
before(async () => { if (!missing) browser = await launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

test("the wheel's response is set on the page, plotted and kept for that wheel", {
  skip: missing ? "ffb_tray_test_wheel is not built" : false,
  timeout: 60_000,
}, async () => {
  const program = Program.withWheel("absent");
  const axis = program.axis;
  await program.start();
  const page = await browser.context.newPage();
  try {
    await page.goto(BASE + "/?config=1");
    await page.locator("[data-slider=peso_pct]").waitFor();
    // No wheel, nothing to set.
    await page.waitForTimeout(500);
    assert.equal(await page.locator("#wheel-response").isHidden(), true);

    writeFileSync(axis, "0");
    const block = page.locator("#wheel-response");
    await block.waitFor({ timeout: 15_000 });
    const slider = (key) => page.locator(`[data-wheel-setting=${key}]`);
    assert.deepEqual(await Promise.all(["min_force", "max_force", "curve"].map((k) => slider(k).inputValue())),
      ["0", "100", "100"]);
    const wheelRows = (await getJson("/settings_table")).wheel;
    for (const row of wheelRows.filter((r) => r.kind === "slider")) {
      assert.deepEqual([await slider(row.key).getAttribute("min"), await slider(row.key).getAttribute("max")],
        [String(row.min), String(row.max)], row.key);
      assert.equal(await page.locator(`[data-hint=${row.key}]`).textContent(),
        `${row.hint} (${row.min} a ${row.max}${row.unit ? " " + row.unit : ""})`, row.key);
    }
    const curve = page.locator("#response-curve");
    assert.equal(await curve.getAttribute("data-at-half"), "0.5000");
    const straight = await curve.evaluate((canvas) => canvas.toDataURL());

    await slider("min_force").fill("12");
    await eventually(() => assert.equal(savedConfig(program).wheel_settings[GUID].min_force, 12));
    assert.equal(await page.locator("[data-typed=min_force]").inputValue(), "12");
    // 0.12 + 0.88 × 0.5
    await page.waitForFunction(() => document.querySelector("#response-curve").dataset.atHalf === "0.5600");
    assert.notEqual(await curve.evaluate((canvas) => canvas.toDataURL()), straight);

    await slider("curve").fill("200");
    await eventually(async () => assert.equal((await getJson("/wheel_settings")).curve, 200));
    // 0.12 + 0.88 × 0.25
    await page.waitForFunction(() => document.querySelector("#response-curve").dataset.atHalf === "0.3400");
    assert.equal(await page.locator("[data-typed=curve]").inputValue(), "200");

    const rate = page.locator("#tick-rate");
    assert.equal(await rate.inputValue(), "125");
    const rateRow = wheelRows.find((r) => r.key === "tick_rate");
    assert.deepEqual(await rate.locator("option").evaluateAll((options) => options.map((o) => o.value)),
      rateRow.choices.map(String));
    assert.equal(await page.locator("[data-setting-label=tick_rate]").textContent(), rateRow.label);
    await rate.selectOption("500");
    await eventually(() => assert.equal(savedConfig(program).wheel_settings[GUID].tick_rate, 500));
    assert.equal((await getJson("/wheel_settings")).tick_rate, 500);
    await block.screenshot({ path: screenshotPath("config-wheel-response") });

  } finally {
    await page.close();
    await program.close();
  }
});

test("the page binds the wheel's button and measures its minimum force", {
  skip: missing ? "ffb_tray_test_wheel is not built" : false,
  timeout: 60_000,
}, async () => {
  const program = Program.withWheel("0");
  const axis = program.axis;
  const buttons = join(program.folder, "buttons");
  Object.assign(program.extraEnv, {
    FFB_TEST_WHEEL_BUTTONS: buttons, FFB_TEST_WHEEL_BREAKAWAY: String(Math.trunc(0.12 * 32767)),
  });
  await program.start();
  const page = await browser.context.newPage();
  try {
    await page.goto(BASE + "/?config=1");
    await page.locator("#wheel-response").waitFor({ timeout: 15_000 });
    const shown = page.locator("#ffb-button");
    assert.equal(await shown.textContent(), "nenhum");
    assert.equal(await page.locator("#ffb-button-clear").isDisabled(), true);

    // The 10 s of listening count down on the page.
    await page.locator("#ffb-button-listen").click();
    const secondsLeft = async () => {
      const match = /^aperte um botao do volante\.\.\. (\d+) s$/.exec(await shown.textContent());
      assert.ok(match, await shown.textContent());
      return Number(match[1]);
    };
    await eventually(async () => assert.ok(await secondsLeft() >= 9));
    assert.equal(await page.locator("#ffb-button-listen").isDisabled(), true);
    await eventually(async () => assert.ok(await secondsLeft() <= 8), 4000);
    // SDL's button 5 is the wheel's sixth, as its own software numbers it; kept as SDL's.
    writeFileSync(buttons, "5");
    await page.waitForFunction(() => document.querySelector("#ffb-button").textContent === "botao 6");
    await eventually(() => assert.equal(savedConfig(program).wheel_settings[GUID].ffb_button, 5));
    writeFileSync(buttons, "");
    await page.locator("#ffb-button-clear").click();
    await page.waitForFunction(() => document.querySelector("#ffb-button").textContent === "nenhum");
    await eventually(async () => assert.equal((await getJson("/wheel_settings")).ffb_button, null));

    await page.locator("#measure-start").click();
    await page.locator("#measure-warning").waitFor();
    assert.equal(await page.locator("#measure-warning").textContent(), "Solte o volante");
    await block(page).screenshot({ path: screenshotPath("config-wheel-measuring") });
    const result = page.locator("#measure-result[data-state=done]");
    await result.waitFor({ timeout: 20_000 });
    assert.match(await result.textContent(), /^Forca minima medida: 1[23] %$/);
    assert.equal(await page.locator("#measure-warning").isHidden(), true);
    assert.match(await page.locator("[data-wheel-setting=min_force]").inputValue(), /^1[23]$/);
  } finally {
    await page.close();
    await program.close();
  }
});

function block(page) { return page.locator("#wheel-response"); }
