// The "Forca" view against the program with its recording wheel, whose position the test
// writes into a file, and telemetry from ffb_telemetry_send.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { after, before, test } from "node:test";
import { BASE, Program, TELEMETRY_SEND, TEST_WHEEL_BINARY, launchBrowser, screenshotPath } from "./program.mjs";

const DESKTOP = { width: 1280, height: 900 };
const PHONE = { width: 390, height: 844 };
const missing = !TEST_WHEEL_BINARY || !existsSync(TEST_WHEEL_BINARY) || !existsSync(TELEMETRY_SEND || "");

let browser;
before(async () => { if (!missing) browser = await launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

const traceImage = (page) => page.locator("#force-trace").evaluate((canvas) => canvas.toDataURL());
const attribute = (page, name) => page.locator("#force-trace").getAttribute(name);

test("the force view follows the wheel, shows clipping at full lock and lists the game", {
  skip: missing ? "ffb_tray_test_wheel or ffb_telemetry_send is not built" : false,
  timeout: 90_000,
}, async () => {
  const program = Program.withWheel("0");
  const axis = program.axis;
  await program.start();
  const page = await browser.context.newPage();
  let sender;
  let streaming;
  try {
    await page.setViewportSize(DESKTOP);
    await page.goto(BASE + "/");
    await page.getByRole("tab", { name: "Forca" }).click();
    // The start-up sweep takes about 2.4 s before the first tick is recorded.
    await page.waitForFunction(() => Number(document.querySelector("#force-trace").dataset.samples) > 20,
      null, { timeout: 15_000 });
    assert.equal(await page.locator("#wheel-state").textContent(), "Volante: Volante de teste");
    await page.waitForFunction(() => Number(document.querySelector("#loop-rate").textContent) > 0);

    // The wheel turns: the newest sample carries its position and the trace is redrawn.
    assert.equal(await attribute(page, "data-last-pos"), "0");
    const still = await traceImage(page);
    writeFileSync(axis, "20000");
    await page.waitForFunction(() => document.querySelector("#force-trace").dataset.lastPos === "20000");
    assert.notEqual(Number(await attribute(page, "data-last-level")), 0);
    assert.notEqual(await traceImage(page), still);
    assert.equal(await page.locator("#clip-share").textContent(), "0,0 %");
    assert.equal(await page.locator("#saturating").isVisible(), false);

    // The game connects with the engine off (three times the weight), "Peso do volante" at 100
    // and the wheel held at full lock: the sum goes well past full scale.
    sender = spawn(TELEMETRY_SEND, [], { env: program.env(), stdio: ["pipe", "ignore", "inherit"] });
    sender.stdin.write("HEADER§Speed§IsEngineStarted§VehicleNameBODY§0§0§Trator <b>1</b>BODY§");
    // The game streams its body again and again; a stream that stops is faded out.
    streaming = setInterval(() => sender.stdin.write("0§0§Trator <b>1</b>BODY§"), 50);
    await page.locator("#journal li", { hasText: "Jogo conectado" }).waitFor({ timeout: 10_000 });
    const reply = await fetch(BASE + "/set_slider", {
      method: "POST", body: JSON.stringify({ key: "peso_pct", value: 100 }),
    });
    assert.equal(reply.status, 200);
    writeFileSync(axis, "32767");
    await page.locator("#saturating").waitFor({ state: "visible" });
    await page.waitForFunction(() => {
      const share = (id) => parseFloat(document.getElementById(id).textContent.replace(",", "."));
      return share("clip-session") > 0 && share("clip-share") > 0;
    });
    // Held at full lock, the share soon passes 2.5 % and the hint shows.
    await page.locator("#clip-hint").waitFor({ state: "visible" });
    // The vehicle's name is shown as text, never as markup.
    await page.locator("#journal li", { hasText: "Veiculo: Trator <b>1</b>" }).waitFor();
    assert.equal(await page.locator("#journal b").count(), 0);
    // Newest first: the connection comes after the program's start.
    const texts = await page.locator("#journal li span").allTextContents();
    const at = (start) => texts.findIndex((text) => text.startsWith(start));
    assert.ok(at("Jogo conectado") >= 0 && at("Jogo conectado") < at("Programa iniciado"));
    assert.equal(await page.locator("#telemetry-stalled").isVisible(), false);

    // The game stops talking with the pipe open: the view says so.
    clearInterval(streaming);
    await page.locator("#telemetry-stalled").waitFor({ state: "visible" });
    await page.locator("#journal li", { hasText: "Telemetria parada" }).waitFor();

    await page.screenshot({ path: screenshotPath("force-desktop"), fullPage: true });
    await page.setViewportSize(PHONE);
    await page.waitForTimeout(300);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `the view is ${overflow} px wider than a phone`);
    await page.screenshot({ path: screenshotPath("force-phone"), fullPage: true });
  } finally {
    clearInterval(streaming);
    if (sender) {
      sender.stdin.end();
      sender.kill();
    }
    await page.close();
    await program.close();
  }
});

test("a hidden page stops asking and catches up with since when shown again", {
  skip: missing ? "ffb_tray_test_wheel is not built" : false,
  timeout: 60_000,
}, async () => {
  const program = Program.withWheel("1000");
  const axis = program.axis;
  await program.start();
  const page = await browser.context.newPage();
  try {
    const asked = [];
    page.on("request", (request) => {
      if (request.url().includes("/forces")) asked.push(new URL(request.url()).searchParams.get("since"));
    });
    // Which connection carried each reply: polling 20 times a second, the page keeps its own.
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send("Network.enable");
    const connections = [];
    cdp.on("Network.responseReceived", ({ response }) => {
      if (response.url.includes("/forces")) connections.push(response.connectionId);
    });
    await page.goto(BASE + "/");
    await page.getByRole("tab", { name: "Forca" }).click();
    await page.waitForFunction(() => Number(document.querySelector("#force-trace").dataset.samples) > 20,
      null, { timeout: 15_000 });
    await page.waitForTimeout(1000);
    assert.ok(connections.length >= 10, `${connections.length} replies`);
    // The page's other polls share the browser's connections (at most six to one host), so
    // which of them carries /forces varies; a connection per reply would be dozens.
    assert.ok(new Set(connections).size <= 6, `${connections.length} replies on ${new Set(connections).size} connections`);
    const hide = (hidden) => page.evaluate((value) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => value });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await hide(true);
    await page.waitForTimeout(300);
    const whileHidden = asked.length;
    const lastSince = Number(asked[asked.length - 1]);
    await page.waitForTimeout(700);
    assert.ok(asked.length - whileHidden <= 1, "no polling while hidden");
    writeFileSync(axis, "-5000");
    const resumed = asked.length;
    await hide(false);
    await page.waitForFunction(() => document.querySelector("#force-trace").dataset.lastPos === "-5000");
    // The first request after showing again continues from the last sample the page holds.
    assert.ok(Number(asked[resumed]) >= lastSince && lastSince > 0, `since ${asked[resumed]}`);
  } finally {
    await page.close();
    await program.close();
  }
});
