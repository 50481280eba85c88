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
  const program = new Program({ binary: TEST_WHEEL_BINARY });
  const axis = join(program.folder, "axis");
  writeFileSync(axis, "absent");
  program.extraEnv = { FFB_TEST_WHEEL_AXIS: axis, FFB_TEST_WHEEL_LOG: "/dev/null" };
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
    assert.deepEqual([await slider("min_force").getAttribute("max"), await slider("max_force").getAttribute("min"),
      await slider("curve").getAttribute("max")], ["30", "10", "200"]);
    const curve = page.locator("#response-curve");
    assert.equal(await curve.getAttribute("data-at-half"), "0.5000");
    const straight = await curve.evaluate((canvas) => canvas.toDataURL());

    await slider("min_force").fill("12");
    await eventually(() => assert.equal(savedConfig(program).wheel_settings[GUID].min_force, 12));
    assert.equal(await slider("min_force").locator("xpath=..").locator("output").textContent(), "12%");
    // 0.12 + 0.88 × 0.5
    await page.waitForFunction(() => document.querySelector("#response-curve").dataset.atHalf === "0.5600");
    assert.notEqual(await curve.evaluate((canvas) => canvas.toDataURL()), straight);

    await slider("curve").fill("200");
    await eventually(async () => assert.equal((await getJson("/wheel_settings")).curve, 200));
    // 0.12 + 0.88 × 0.25
    await page.waitForFunction(() => document.querySelector("#response-curve").dataset.atHalf === "0.3400");
    assert.equal(await slider("curve").locator("xpath=..").locator("output").textContent(), "200");
    await block.screenshot({ path: screenshotPath("config-wheel-response") });

  } finally {
    await page.close();
    await program.close();
  }
});
