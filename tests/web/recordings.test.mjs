// The recordings on the "Forca" view: a drive sent by ffb_telemetry_send is recorded, listed,
// played back as a connection, stopped and deleted, all from the page.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { BASE, Program, TELEMETRY_SEND, getJson, hasTelemetrySend, launchBrowser } from "./program.mjs";

let browser;
before(async () => { if (hasTelemetrySend()) browser = await launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

test("a drive is recorded, played back, stopped and deleted from the force view", {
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
    const row = page.locator("#rec-list tr", { hasText: files[0] });
    await row.waitFor();
    await page.locator("#rec-status", { hasText: "Parado" }).waitFor();

    // Played back: the recorded vehicle is driven again, as one connection.
    await row.getByRole("button", { name: "Reproduzir" }).click();
    await page.locator("#journal li", { hasText: "Reproducao iniciada: " + files[0] }).waitFor({ timeout: 10_000 });
    await page.locator("#rec-status", { hasText: "Reproduzindo " + files[0] }).waitFor();
    assert.equal((await getJson("/state")).game_connected, true);
    // A refusal shows its message: a recording cannot go while it plays.
    await row.getByRole("button", { name: "Apagar" }).click();
    await page.locator("#rec-error", { hasText: "pare-a antes" }).waitFor();
    await page.getByRole("button", { name: "Parar" }).click();
    await page.locator("#journal li", { hasText: "Reproducao parada: " + files[0] }).waitFor({ timeout: 10_000 });
    await page.locator("#rec-status", { hasText: "Parado" }).waitFor();
    assert.equal((await getJson("/state")).game_connected, false);

    await row.getByRole("button", { name: "Apagar" }).click();
    await page.locator("#rec-empty").waitFor({ state: "visible" });
    assert.deepEqual(readdirSync(folder), []);
  } finally {
    await page.close();
    await program.close();
  }
});
