// Starts the real ffb_tray headless in a folder of its own, and Debian's Chromium beside it.
import { spawn } from "node:child_process";
import {
  copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { chromium } from "playwright-core";

export const BINARY = process.env.FFB_TRAY;
// The program built with a stand-in wheel that is always there unless told otherwise; its
// position is read from the file named by FFB_TEST_WHEEL_AXIS (tests/e2e/recording_wheel.cpp).
export const TEST_WHEEL_BINARY = process.env.FFB_TRAY_TEST_WHEEL;
export const BUILD_DIR = process.env.FFB_BUILD_DIR || (BINARY && dirname(BINARY));
export const BASE = "http://127.0.0.1:8787";

export class Program {
  constructor({ binary = BINARY } = {}) {
    this.folder = mkdtempSync(join(tmpdir(), "ffb_web_"));
    this.runtimeDir = join(this.folder, "run");
    mkdirSync(this.runtimeDir, { mode: 0o700 });
    this.exe = join(this.folder, basename(binary));
    copyFileSync(binary, this.exe);
    copyFileSync(join(dirname(BINARY), "dashboard.html"), join(this.folder, "dashboard.html"));
    this.configPath = join(this.folder, "config.json");
    // Where "Iniciar com o sistema" puts its autostart entry: never the user's own.
    this.configHome = join(this.folder, "config-home");
    this.autostartEntry = join(this.configHome, "autostart", "ffb_tray.desktop");
    // More variables for the program, such as the test wheel's files.
    this.extraEnv = {};
  }

  // The program built with the stand-in wheel, standing at `position` (or "absent"); the wheel
  // is moved by writing `program.axis`.
  static withWheel(position, env = {}) {
    const program = new Program({ binary: TEST_WHEEL_BINARY });
    program.axis = join(program.folder, "axis");
    writeFileSync(program.axis, String(position));
    program.extraEnv = { FFB_TEST_WHEEL_AXIS: program.axis, FFB_TEST_WHEEL_LOG: "/dev/null", ...env };
    return program;
  }

  env() {
    const env = {
      ...process.env, XDG_RUNTIME_DIR: this.runtimeDir, XDG_CONFIG_HOME: this.configHome, ...this.extraEnv,
    };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    return env;
  }

  async start() {
    // Another copy answering on the port would pass every check below in our place.
    if (await fetch(`${BASE}/state`).then(() => true, () => false)) {
      throw new Error(`something else already answers on ${BASE}`);
    }
    this.process = spawn(this.exe, [], { cwd: "/", env: this.env(), stdio: "ignore" });
    this.exited = new Promise((resolve) => this.process.once("exit", resolve));
    for (let i = 0; i < 100; i++) {
      try {
        if ((await fetch(`${BASE}/state`)).ok) return this;
      } catch {
        // not listening yet
      }
      await sleep(50);
    }
    throw new Error("the program did not answer on " + BASE);
  }

  async stop() {
    if (this.process && this.process.exitCode === null) {
      this.process.kill("SIGTERM");
      await this.exited;
    }
  }

  async close() {
    await this.stop();
    rmSync(this.folder, { recursive: true, force: true });
  }
}

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "ffb_chromium_"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
  });
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

export function screenshotPath(name) {
  const folder = join(BUILD_DIR, "screenshots");
  mkdirSync(folder, { recursive: true });
  return join(folder, `${name}.png`);
}

export const TELEMETRY_SEND = BUILD_DIR && join(BUILD_DIR, "ffb_telemetry_send");
export const hasTelemetrySend = () => Boolean(TELEMETRY_SEND) && existsSync(TELEMETRY_SEND);

export const getJson = async (path) => (await fetch(BASE + path)).json();
// A setting's row of the program's own table (GET /settings_table), by its key.
export async function setting(key) {
  const table = await getJson("/settings_table");
  return Object.values(table).flat().find((row) => row.key === key);
}
// A setting's caption as the program declares it, for finding its control on the page.
export const settingLabel = async (key) => (await setting(key)).label;
export const savedConfig = (program) => JSON.parse(readFileSync(program.configPath, "utf8"));

// Retries `check` until it passes: a reply is sent after the save, but the page may show a change
// before its reply has come.
export async function eventually(check, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await sleep(50);
    }
  }
}
