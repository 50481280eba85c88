// Every view at a phone's size and a laptop's: nothing scrolls sideways, and every control and
// every status shows whole, with long names everywhere a player can give or meet one.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  BASE, Program, TELEMETRY_SEND, TEST_WHEEL_BINARY, hasTelemetrySend, launchBrowser, screenshotPath,
} from "./program.mjs";

const SIZES = { phone: { width: 390, height: 844 }, laptop: { width: 1366, height: 768 } };
const VEHICLE = "Fendt 942 Vario Gen7 com grade de discos Horsch Joker 12 RT";
const LONG_PROFILE = "Massey Ferguson 8S.305 Dyna-VT Exclusive (fazenda do norte)";
const UNBROKEN_PROFILE = "X".repeat(120);

const missing = !TEST_WHEEL_BINARY || !existsSync(TEST_WHEEL_BINARY) ? "ffb_tray_test_wheel is not built"
  : !hasTelemetrySend() ? `${TELEMETRY_SEND} is not built yet` : false;

let browser;
before(async () => { if (!missing) browser = await launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

// A recording by hand, in the program's own format: a header and two bodies a second apart.
function plantRecording(folder, name, vehicle) {
  const read = (micros, text) => `${micros} ${Buffer.byteLength(text)}\n${text}\n`;
  writeFileSync(join(folder, name), "ffbrec 1\n" + read(0, "HEADER§Speed§VehicleName") +
    read(500000, `BODY§12§${vehicle}`) + read(1500000, `BODY§13§${vehicle}BODY§`));
}

// What the page shows that a player must see whole: its controls and its statuses. Each one
// shown must lie inside the viewport and inside every box that clips it, and its own content
// must fit its box (no ellipsis, no text running out of a button).
function overflowProblems() {
  const width = document.documentElement.clientWidth;
  const problems = [];
  if (document.documentElement.scrollWidth > width) {
    problems.push(`the page is ${document.documentElement.scrollWidth} px wide in ${width}`);
  }
  const describe = (el) => (el.id ? "#" + el.id : el.tagName.toLowerCase() + "." + el.className) +
    ` "${(el.textContent || el.value || "").trim().slice(0, 40)}"`;
  const shown = "button, input, select, output, canvas, label, .pill, .chip, .value, .figure, .name, " +
    "[role=alert], [role=status], .hint, .hint-box, .rec-title, .rec-facts, #rec-status, .journal li, nav";
  for (const el of document.querySelectorAll(shown)) {
    if (!el.getClientRects().length || getComputedStyle(el).visibility === "hidden") continue;
    const box = el.getBoundingClientRect();
    if (box.left < -0.5 || box.right > width + 0.5) {
      problems.push(`${describe(el)} reaches ${box.left.toFixed(0)}..${box.right.toFixed(0)} of ${width}`);
      continue;
    }
    if (!["INPUT", "SELECT", "CANVAS"].includes(el.tagName) && el.scrollWidth > el.clientWidth + 1) {
      problems.push(`${describe(el)} holds ${el.scrollWidth} px in ${el.clientWidth}`);
      continue;
    }
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      if (getComputedStyle(up).overflowX === "visible") continue;
      const clip = up.getBoundingClientRect();
      if (box.left < clip.left - 0.5 || box.right > clip.right + 0.5) {
        problems.push(`${describe(el)} is cut by ${describe(up)}`);
        break;
      }
    }
  }
  return problems;
}

test("at 390x844 and 1366x768 no view scrolls sideways or cuts a control or a status", {
  skip: missing,
  timeout: 120_000,
}, async () => {
  const program = Program.withWheel("0");
  writeFileSync(program.configPath, JSON.stringify({
    profiles: { [VEHICLE]: { peso_pct: 40 }, [LONG_PROFILE]: { peso_pct: 55 }, [UNBROKEN_PROFILE]: { peso_pct: 60 } },
  }));
  const recordings = join(program.folder, "gravacoes");
  mkdirSync(recordings);
  plantRecording(recordings, "2026-12-15_18-30-05.ffbrec", VEHICLE);
  plantRecording(recordings, "2026-12-15_18-30-05-2 " + "Colheita de soja no talhao 12 (chuva forte, atolou)".padEnd(60, "x") + ".ffbrec", VEHICLE);
  await program.start();
  // A game that drives the profile's vehicle and then goes silent, so the panel shows its
  // vehicle, its profile and the stalled note too.
  const game = spawn(TELEMETRY_SEND, [], { env: program.env(), stdio: ["pipe", "ignore", "inherit"] });
  game.stdin.write(`HEADER§Speed§VehicleName§ImplementName§CargoFillTypeBODY§23§${VEHICLE}§Horsch Joker 12 RT§SEMENTES DE CANOLA HIBRIDABODY§`);
  const page = await browser.context.newPage();
  try {
    for (const [size, viewport] of Object.entries(SIZES)) {
      await page.setViewportSize(viewport);
      await page.goto(BASE + "/");
      await page.locator("#wheel-status[data-state=in_use]").waitFor({ timeout: 15_000 });
      await page.locator("#live-stalled").waitFor();
      await page.locator("[data-field=vehicle_name]", { hasText: VEHICLE }).waitFor();

      await page.getByRole("tab", { name: "Configuracoes" }).click();
      await page.locator("#wheel-response").waitFor({ timeout: 15_000 });
      await page.locator(`[data-profile="${UNBROKEN_PROFILE}"]`).waitFor();
      await page.locator("#profile-general").waitFor();

      await page.getByRole("tab", { name: "Forca" }).click();
      await page.locator("#rec-list li").nth(1).waitFor();
      await page.locator("#loop-figures").waitFor();
      await page.locator("#journal li").first().waitFor();

      for (const view of ["Painel ao vivo", "Configuracoes", "Forca"]) {
        await page.getByRole("tab", { name: view }).click();
        await page.waitForTimeout(300);
        assert.deepEqual(await page.evaluate(overflowProblems), [], `${view} at ${size}`);
        await page.screenshot({ path: screenshotPath(`layout-${size}-${view.split(" ")[0].toLowerCase()}`), fullPage: true });
      }

      // The tabs keep their place whatever the header's pills say.
      const tabsAt = () => page.locator("nav").evaluate((nav) => {
        const box = nav.getBoundingClientRect();
        return [Math.round(box.left), Math.round(box.top)];
      });
      const before = await tabsAt();
      await page.locator("#wheel-status-text").evaluate((text) => { text.textContent = "Volante: G"; });
      assert.deepEqual(await tabsAt(), before, `tabs at ${size} with a short wheel name`);
      await page.locator("#wheel-status-text").evaluate((text) => {
        text.textContent = "Volante: Thrustmaster T300 Ferrari Integral Racing Wheel Alcantara Edition";
      });
      assert.deepEqual(await tabsAt(), before, `tabs at ${size} with a long wheel name`);
      assert.deepEqual(await page.evaluate(overflowProblems), [], `a long wheel name at ${size}`);
    }
  } finally {
    await page.close();
    game.stdin.end();
    game.kill();
    await program.close();
  }
});
