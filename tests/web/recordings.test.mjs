// The recordings on the "Forca" view: a drive sent by ffb_telemetry_send is recorded, listed
// with its vehicle, played back as a connection, stopped, renamed and deleted, all from the
// page.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { BASE, Program, TELEMETRY_SEND, getJson, hasTelemetrySend, launchBrowser } from "./program.mjs";

let browser;
before(async () => { if (hasTelemetrySend()) browser = await launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

test("a drive is recorded, played back, stopped, renamed and deleted from the force view", {
  skip: hasTelemetrySend() ? false : "ffb_telemetry_send is not built",
  timeout: 90_000,
}, async () => {
  const program = await new Program().start();
  const page = await browser.context.newPage();
  try {
    await page.goto(BASE + "/");
    await page.getByRole("tab", { name: "Forca" }).click();
    await page.locator("#rec-empty").waitFor({ state: "visible" });

    // Armed without a game: it starts with the next connection.
    await page.getByRole("button", { name: "Gravar" }).click();
    await page.locator("#rec-status", { hasText: "comeca quando o jogo conectar" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Gravar" }).isVisible(), false);

    const sender = spawn(TELEMETRY_SEND, [], { env: program.env(), stdio: ["pipe", "ignore", "inherit"] });
    sender.stdin.write("HEADER§Speed§VehicleNameBODY§12§Trator gravadoBODY§");
    await page.locator("#journal li", { hasText: "Gravacao iniciada" }).waitFor({ timeout: 10_000 });
    await page.locator("#rec-status", { hasText: "Gravando" }).waitFor();
    // The drive lasts some seconds, so its playback does too.
    await new Promise((resolve) => setTimeout(resolve, 4000));
    sender.stdin.write("BODY§13§Trator gravadoBODY§");
    sender.stdin.end();
    await new Promise((resolve) => sender.once("exit", resolve));
    await page.locator("#journal li", { hasText: "Gravacao terminada (fim da conexao)" }).waitFor({ timeout: 10_000 });

    const folder = join(program.folder, "gravacoes");
    assert.ok(existsSync(folder));
    const files = readdirSync(folder);
    assert.equal(files.length, 1);
    assert.match(files[0], /^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.ffbrec$/);
    // Known by its start in local time and by the vehicle it was made with.
    const row = page.locator("#rec-list li").first();
    await row.locator(".rec-facts", { hasText: "Trator gravado" }).waitFor();
    const label = await row.locator(".rec-title").textContent();
    const started = (await getJson("/recordings")).items[0].started;
    assert.equal(label, await page.evaluate((t) => new Date(t * 1000).toLocaleString("pt-BR"), started));
    await page.locator("#rec-status", { hasText: "Parado" }).waitFor();

    // Played back: the recorded vehicle is driven again, as one connection, and the header
    // says it is a recording.
    await row.getByRole("button", { name: "Reproduzir" }).click();
    await page.locator("#journal li", { hasText: "Reproducao iniciada: " + files[0] }).waitFor({ timeout: 10_000 });
    await page.locator("#rec-status", { hasText: "Reproduzindo " + label }).waitFor();
    await page.locator("#status-text", { hasText: "Reproduzindo gravacao" }).waitFor();
    assert.equal((await getJson("/state")).game_connected, true);
    // A refusal shows its message: a recording cannot go while it plays.
    page.once("dialog", (dialog) => dialog.accept());
    await row.getByRole("button", { name: "Apagar" }).click();
    await page.locator("#rec-error", { hasText: "pare-a antes" }).waitFor();
    await page.getByRole("button", { name: "Parar" }).click();
    await page.locator("#journal li", { hasText: "Reproducao parada: " + files[0] }).waitFor({ timeout: 10_000 });
    await page.locator("#rec-status", { hasText: "Parado" }).waitFor();
    await page.locator("#status-text", { hasText: "Aguardando o jogo" }).waitFor();
    assert.equal((await getJson("/state")).game_connected, false);

    // Renamed: the title shows, the start moves beside the vehicle, the file keeps its start.
    page.once("dialog", (dialog) => dialog.accept("Colheita de soja"));
    await row.getByRole("button", { name: "Renomear" }).click();
    await row.locator(".rec-title", { hasText: "Colheita de soja" }).waitFor();
    assert.ok((await row.locator(".rec-facts").textContent()).startsWith("Trator gravado \u00b7 " + label));
    const renamed = files[0].replace(".ffbrec", " Colheita de soja.ffbrec");
    assert.deepEqual(readdirSync(folder), [renamed]);
    // A name the folder cannot take is refused with its reason, the recording as it was.
    page.once("dialog", (dialog) => dialog.accept("../config"));
    await row.getByRole("button", { name: "Renomear" }).click();
    await page.locator("#rec-error", { hasText: "Nome invalido" }).waitFor();
    assert.deepEqual(readdirSync(folder), [renamed]);

    // Deleting asks first: cancelled, the recording stays.
    let asked = "";
    page.once("dialog", (dialog) => { asked = dialog.message(); dialog.dismiss(); });
    await row.getByRole("button", { name: "Apagar" }).click();
    await page.waitForTimeout(1500);
    assert.match(asked, /^Apagar a gravacao Colheita de soja\?/);
    assert.deepEqual(readdirSync(folder), [renamed]);
    page.once("dialog", (dialog) => dialog.accept());
    await row.getByRole("button", { name: "Apagar" }).click();
    await page.locator("#rec-empty").waitFor({ state: "visible" });
    assert.deepEqual(readdirSync(folder), []);
  } finally {
    await page.close();
    await program.close();
  }
});
