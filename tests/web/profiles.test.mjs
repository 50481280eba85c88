// Settings per vehicle on the page, against the real program fed by ffb_telemetry_send.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { after, afterEach, before, beforeEach, describe, test } from "node:test";
import {
  BASE, Program, TELEMETRY_SEND, eventually, getJson, hasTelemetrySend, launchBrowser, savedConfig,
  screenshotPath, setting,
} from "./program.mjs";

// The game, as the telemetry sender plays it: the connection stays open until `stop`.
class Game {
  constructor(program) {
    this.process = spawn(TELEMETRY_SEND, [], { env: program.env(), stdio: ["pipe", "ignore", "inherit"] });
    this.exited = new Promise((resolve) => this.process.once("exit", resolve));
    this.process.stdin.write("HEADER§Speed§Gear§VehicleName");
  }

  // Two bodies: the first takes effect when the second's marker arrives.
  drive(vehicle) {
    const body = `BODY§12.5§2§${vehicle}`;
    this.process.stdin.write(body + body);
  }

  async stop() {
    this.process.stdin.end();
    await this.exited;
  }
}

const skip = hasTelemetrySend() ? false : `${TELEMETRY_SEND} is not built yet`;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

describe("settings per vehicle", { skip }, () => {
  let program;
  let page;
  let game;

  beforeEach(async () => {
    program = new Program();
  });
  afterEach(async () => {
    if (game) await game.stop();
    game = undefined;
    await page.close();
    await program.close();
  });

  const open = async () => {
    await program.start();
    page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 900 });
    await page.goto(BASE + "/?config=1");
    await page.locator("[data-slider=peso_pct]").waitFor();
  };
  const weightShown = (value) =>
    page.waitForFunction((v) => document.querySelector("[data-slider=peso_pct]").value === v, value);

  test("a profile saved for the Fendt follows the vehicle and survives a restart", async () => {
    await open();
    assert.equal(await page.locator("#profile-name").textContent(), "Geral");
    game = new Game(program);
    game.drive("Fendt 942");
    const save = page.getByRole("button", { name: "Salvar para este veiculo" });
    await save.waitFor();
    assert.match(await page.locator("#profile-note").textContent(), /Fendt 942, que nao tem perfil proprio/);
    await save.click();
    await page.locator("#profile-name", { hasText: "Fendt 942" }).waitFor();
    assert.match(await page.locator("#profile-note").textContent(),
                 /Mudancas de efeitos e forcas, nesta tela ou no menu da bandeja, vao para o perfil de Fendt 942/);

    // The weight set now goes into the profile; the general one stays.
    await page.locator("[data-slider=peso_pct]").fill("80");
    await eventually(() => assert.equal(savedConfig(program).profiles["Fendt 942"].peso_pct, 80));
    assert.equal(savedConfig(program).peso_pct, 15);
    assert.equal((await getJson("/config")).peso_pct, 80);
    const weight = await setting("peso_pct");
    await page.locator("[data-profile='Fendt 942']", { hasText: `${weight.label} 80${weight.unit}` }).waitFor();
    await page.screenshot({ path: screenshotPath("config-profile-desktop"), fullPage: true });

    // A vehicle without a profile: the general weight, on the page and in /config.
    game.drive("Valtra T254");
    await page.locator("#profile-name", { hasText: "Geral" }).waitFor();
    await weightShown("15");
    assert.equal((await getJson("/config")).peso_pct, 15);

    game.drive("Fendt 942");
    await page.locator("#profile-name", { hasText: "Fendt 942" }).waitFor();
    await weightShown("80");
    assert.equal((await getJson("/config")).peso_pct, 80);

    // The game goes away: the general values again.
    await game.stop();
    game = undefined;
    await eventually(async () => assert.equal((await getJson("/config")).peso_pct, 15));

    await program.stop();
    await program.start();
    assert.equal((await getJson("/config")).peso_pct, 15);
    game = new Game(program);
    game.drive("Fendt 942");
    await eventually(async () => assert.equal((await getJson("/config")).peso_pct, 80));
    await page.reload();
    await page.locator("#profile-name", { hasText: "Fendt 942" }).waitFor();
    await weightShown("80");
  });

  test("\"Apagar perfil deste veiculo\" asks first, then deletes the vehicle's profile", async () => {
    writeFileSync(program.configPath, JSON.stringify({
      peso_pct: 30, profiles: { "Fendt 942": { peso_pct: 80 }, "Case IH 7250": { peso_pct: 55 } },
    }));
    await open();
    game = new Game(program);
    game.drive("Fendt 942");
    await page.locator("#profile-name", { hasText: "Fendt 942" }).waitFor();
    await weightShown("80");
    assert.equal(await page.locator("[data-profile]").count(), 2);

    const general = page.getByRole("button", { name: "Apagar perfil deste veiculo" });
    page.once("dialog", (dialog) => dialog.dismiss());
    await general.click();
    await page.waitForTimeout(1500);
    assert.equal((await getJson("/profiles")).active, "Fendt 942");

    let asked = "";
    page.once("dialog", (dialog) => { asked = dialog.message(); dialog.accept(); });
    await general.click();
    await page.locator("#profile-name", { hasText: "Geral" }).waitFor();
    await weightShown("30");
    assert.match(asked, /Apagar o perfil de Fendt 942\?/);
    await eventually(() => assert.deepEqual(Object.keys(savedConfig(program).profiles), ["Case IH 7250"]));
    assert.equal(await page.locator("[data-profile]").count(), 1);

    // The other profile goes from the list; the file is the 18 again.
    page.once("dialog", (dialog) => dialog.accept());
    await page.locator("[data-profile='Case IH 7250']").getByRole("button", { name: "Apagar" }).click();
    await eventually(() => assert.equal("profiles" in savedConfig(program), false));
    assert.equal(Object.keys(savedConfig(program)).length, 18);
    await page.getByText("Nenhum perfil salvo.").waitFor();
  });

  test("a 501st profile is refused with a message on the page", async () => {
    const profiles = {};
    for (let i = 0; i < 500; i++) profiles[`Trator ${i}`] = { peso_pct: i % 101 };
    writeFileSync(program.configPath, JSON.stringify({ profiles }));
    await open();
    game = new Game(program);
    game.drive("Valtra T254");
    const save = page.getByRole("button", { name: "Salvar para este veiculo" });
    await save.waitFor();
    await save.click();
    const error = page.locator("#profile-error");
    await error.waitFor();
    assert.equal(await error.textContent(), "Limite de 500 perfis atingido: apague um perfil para salvar outro");
    assert.equal(await page.locator("#profile-name").textContent(), "Geral");
    assert.equal((await getJson("/profiles")).profiles.length, 500);
  });
});
