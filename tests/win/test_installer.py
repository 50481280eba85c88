"""The Windows installer under Wine, in a fresh prefix of its own made once for these cases:
the silent install into the user's own folder, the installed program, an upgrade over a running
copy and the silent uninstall, with the player's settings kept or removed."""

import os
import shutil
import subprocess
import unittest
from pathlib import Path

import blackbox
from test_program import request, wait_for
from wine_program import NO_WHEEL_LINE, WINE_RUN, WineProgram, wine_env

INSTALLER = Path(os.environ["FFB_INSTALLER_EXE"])
VERSION = os.environ["FFB_VERSION"]
# The files the installer was made from, as the zip holds them.
STAGED = INSTALLER.parent / "package" / "ffb_tray"
PROGRAM_FILES = {"ffb_tray.exe", "ffb_telemetry_send.exe", "dashboard.html", "LEIAME.txt",
                 "desinstalar.exe"}
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ffb_tray"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "OstravikVelantor"
# What the player has beside the program after a while, each with its own content.
PLAYER_FILES = {"config.json": '{"peso_pct": 37}', "config.json.ilegivel": "{,",
                "config.json.ilegivel.2": "{,,", "ffb_tray.log": "log\n",
                "ffb_tray.log.1": "older log\n",
                "gravacoes/2026-01-02_03-04-05.ffbrec": "ffbrec 1\n"}

base_prefix = os.environ.get("FFB_WINEPREFIX") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "ffb_tray", "wine")
PREFIX = Path(base_prefix + "-installer")
ENV = dict(wine_env(), FFB_WINEPREFIX=str(PREFIX))


def wine(*args, timeout=120):
    """(status, output with LF line ends) of a Windows program in the installer's prefix."""
    done = subprocess.run([str(WINE_RUN), *map(str, args)], capture_output=True, timeout=timeout,
                          env=ENV)
    return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def unix_path(windows_path):
    assert windows_path.startswith("C:\\"), windows_path
    return PREFIX / "drive_c" / windows_path[3:].replace("\\", "/")


def registry_values(key):
    """{name: data} of a key's values as reg query shows them, or None without the key."""
    status, output = wine("reg", "query", key)
    if status != 0:
        return None
    values = {}
    for line in output.splitlines():
        fields = line.strip().split("    ")
        if len(fields) == 3 and fields[1].startswith("REG_"):
            values[fields[0]] = int(fields[2], 16) if fields[1] == "REG_DWORD" else fields[2]
    return values


def run_value():
    return (registry_values(RUN_KEY) or {}).get(RUN_VALUE)


def folder_files(folder):
    return {p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file()}


class InstalledProgram(WineProgram):
    """The installed ffb_tray.exe, started by its Windows path as the Start menu entry starts it,
    in the installer's prefix."""

    def __init__(self, folder, windows_exe):
        self.folder, self.exe, self.process, self.wheel = folder, windows_exe, None, None

    def env(self):
        return ENV

    def close(self):
        self.stop()
        self.process.stdout.close()


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stop_wine()
        cls.addClassCleanup(cls.stop_wine)
        # The first program makes the fresh prefix.
        status, output = wine("cmd", "/c", "echo", "%LOCALAPPDATA%=%APPDATA%", timeout=600)
        assert status == 0, output
        local, roaming = output.strip().split("=")
        cls.windows_dir = local + r"\Programs\ffb_tray"
        cls.folder = unix_path(cls.windows_dir)
        cls.menu_entry = unix_path(roaming + r"\Microsoft\Windows\Start Menu\Programs"
                                            r"\Ostravik Velantor.lnk")

    @classmethod
    def stop_wine(cls):
        subprocess.run([str(WINE_RUN), "--stop"], env=ENV, timeout=120, check=True)
        shutil.rmtree(PREFIX, ignore_errors=True)
        for side in (".display", ".lock", ".users"):
            Path(str(PREFIX) + side).unlink(missing_ok=True)

    def setUp(self):
        # Whatever an earlier case left, so that each starts as on a machine without the program.
        shutil.rmtree(self.folder, ignore_errors=True)
        self.menu_entry.unlink(missing_ok=True)
        wine("reg", "delete", UNINSTALL_KEY, "/f")
        wine("reg", "delete", RUN_KEY, "/v", RUN_VALUE, "/f")

    def install(self, *options):
        status, output = wine(INSTALLER, "/S", *options)
        self.assertEqual(status, 0, output)

    def start_program(self):
        program = InstalledProgram(self.folder, self.windows_dir + r"\ffb_tray.exe").start()
        self.addCleanup(program.close)
        self.assertEqual(program.read_line(), NO_WHEEL_LINE)
        wait_for(lambda: request("GET", "/state")[0] == 200, "the installed program's dashboard")
        return program

    def write_player_files(self):
        for name, text in PLAYER_FILES.items():
            (self.folder / name).parent.mkdir(exist_ok=True)
            (self.folder / name).write_text(text)

    def assert_player_files_kept(self):
        for name, text in PLAYER_FILES.items():
            self.assertEqual((self.folder / name).read_text(), text, name)

    def uninstall(self, *options):
        # The uninstaller runs on from a copy of itself and ends without waiting for it; the
        # entry goes last.
        wine(self.windows_dir + r"\desinstalar.exe", "/S", *options)
        blackbox.wait_for(lambda: registry_values(UNINSTALL_KEY) is None, "the uninstall",
                          timeout=60, interval=0.5)

    def test_a_silent_install_puts_the_program_in_the_users_folder_with_its_entries(self):
        self.install()
        self.assertEqual(folder_files(self.folder), PROGRAM_FILES)
        for name in PROGRAM_FILES - {"desinstalar.exe"}:
            self.assertEqual((self.folder / name).read_bytes(), (STAGED / name).read_bytes(), name)
        self.assertIn(b"\r\n", (self.folder / "LEIAME.txt").read_bytes())
        self.assertTrue(self.menu_entry.is_file())

        entry = registry_values(UNINSTALL_KEY)
        quoted = f'"{self.windows_dir}\\desinstalar.exe"'
        self.assertEqual({name: entry.get(name) for name in (
            "DisplayName", "DisplayVersion", "InstallLocation", "UninstallString",
            "QuietUninstallString")}, {
            "DisplayName": "Ostravik Velantor", "DisplayVersion": VERSION,
            "InstallLocation": self.windows_dir, "UninstallString": quoted,
            "QuietUninstallString": quoted + " /S"})
        self.assertTrue(entry["Publisher"])
        # In KiB: the program's files, without the uninstaller that the installer writes itself.
        size = sum((STAGED / name).stat().st_size for name in PROGRAM_FILES - {"desinstalar.exe"})
        self.assertLessEqual(abs(entry["EstimatedSize"] - size / 1024), 8)
        # Starting with the system is the player's choice.
        self.assertIsNone(run_value())

    def test_the_installed_program_answers_keeps_its_settings_there_and_shows_its_autostart(self):
        self.install("/INICIAR_COM_O_SISTEMA")
        self.assertEqual(run_value(), f'"{self.windows_dir}\\ffb_tray.exe"')
        self.start_program()
        # The value the page's switch writes, so it shows on.
        self.assertEqual(request("GET", "/autostart"), (200, {"enabled": True, "error": ""}))
        status, _ = request("POST", "/set_slider", {"key": "peso_pct", "value": 37})
        self.assertEqual(status, 200)
        # Written by the program's saver a moment after the answer.
        config = self.folder / "config.json"
        saved = wait_for(lambda: config.exists() and config.read_text(), "config.json")
        self.assertIn('"peso_pct": 37', saved)

    def test_a_running_copy_is_neither_replaced_nor_removed_by_a_silent_run(self):
        self.install()
        self.write_player_files()
        program = self.start_program()
        before = {name: (self.folder / name).read_bytes() for name in folder_files(self.folder)}
        self.assertEqual(wine(INSTALLER, "/S")[0], 2)
        # In place (_?=), so that the status is the uninstaller's own.
        self.assertEqual(wine(self.windows_dir + r"\desinstalar.exe", "/S", "/REMOVER_CONFIGURACOES",
                              "_?=" + self.windows_dir)[0], 2)
        self.assertTrue(program.running())
        self.assertEqual({name: (self.folder / name).read_bytes()
                          for name in folder_files(self.folder)}, before)
        self.assertIsNotNone(registry_values(UNINSTALL_KEY))

    def test_an_upgrade_over_a_running_copy_asks_to_close_it_and_keeps_the_settings(self):
        self.install("/INICIAR_COM_O_SISTEMA")
        program = self.start_program()
        # An older version: another page and another version in the programs list.
        (self.folder / "dashboard.html").write_text("older")
        wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "0.0.1", "/f")
        self.write_player_files()

        # Started as a player starts it, with its pages.
        installer = subprocess.Popen([str(WINE_RUN), str(INSTALLER)], env=ENV,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        self.addCleanup(lambda: installer.poll() is None and (installer.kill(), installer.wait()))
        display = wine("--display")[1].strip()

        def installer_windows():
            return blackbox.xdotool(display, "search", "--onlyvisible", "--classname",
                                    f"^{INSTALLER.name}$".replace(".", "\\."),
                                    timeout=10).split()

        def press_return():
            """Return on every window of the installer: the question's Repetir, or the default
            button of the page (Proximo, Instalar, Concluir). The installer's status once it has
            ended, else None."""
            for window in installer_windows():
                blackbox.xdotool(display, "windowfocus", window, timeout=10)
                blackbox.xdotool(display, "key", "--clearmodifiers", "Return", timeout=10)
            try:
                return installer.wait(timeout=1)
            except subprocess.TimeoutExpired:
                return None

        # While the copy runs the installer asks again at each Repetir and replaces nothing;
        # pages would have been installed and finished by as many presses.
        blackbox.wait_for(installer_windows, "the question to close the program", timeout=90,
                          interval=0.5)
        for _ in range(6):
            self.assertIsNone(press_return())
        self.assertEqual((self.folder / "dashboard.html").read_text(), "older")
        self.assertTrue(program.running())

        program.stop()
        for _ in range(60):
            status = press_return()
            if status is not None:
                break
        self.assertEqual(status, 0)

        self.assertEqual((self.folder / "dashboard.html").read_bytes(),
                         (STAGED / "dashboard.html").read_bytes())
        self.assertEqual(registry_values(UNINSTALL_KEY)["DisplayVersion"], VERSION)
        self.assert_player_files_kept()
        # On before, so on after: the page showed it chosen.
        self.assertEqual(run_value(), f'"{self.windows_dir}\\ffb_tray.exe"')

    def test_a_silent_uninstall_keeps_the_settings_unless_told_to_remove_them(self):
        # The start with the system goes with the program; another copy's value is not ours.
        other_copy = r'"C:\Outro\ffb_tray.exe"'
        for options, left, run_before, run_after in (
                ((), set(PLAYER_FILES), None, None),
                (("/REMOVER_CONFIGURACOES",), None, other_copy, other_copy)):
            with self.subTest(options=options):
                self.install("/INICIAR_COM_O_SISTEMA")
                if run_before:
                    wine("reg", "add", RUN_KEY, "/v", RUN_VALUE, "/d", run_before, "/f")
                self.write_player_files()
                self.uninstall(*options)
                if left is None:
                    self.assertFalse(self.folder.exists())
                else:
                    self.assertEqual(folder_files(self.folder), left)
                    self.assert_player_files_kept()
                self.assertFalse(self.menu_entry.exists())
                self.assertEqual(run_value(), run_after)


if __name__ == "__main__":
    unittest.main()
