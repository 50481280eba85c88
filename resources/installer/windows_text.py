"""Writes a text for the Windows package in plain ASCII, as the program's own texts are:
accented letters lose their accents, and any other letter outside ASCII fails the build.
    windows_text.py [--crlf] SOURCE TARGET
--crlf ends each line with CR LF, for the players' editors; otherwise the line ends stay."""

import sys
import unicodedata


def main(arguments):
    crlf = arguments[:1] == ["--crlf"]
    source, target = arguments[1:] if crlf else arguments
    # A byte-order mark goes; the line ends are read as they stand.
    with open(source, encoding="utf-8-sig", newline="") as file:
        text = file.read()
    plain = "".join(c for c in unicodedata.normalize("NFKD", text) if not unicodedata.combining(c))
    if crlf:
        plain = plain.replace("\r\n", "\n").replace("\n", "\r\n")
    strays = sorted({c for c in plain if ord(c) > 127})
    if strays:
        sys.exit(f"{source}: letters with no plain form: {''.join(strays)}")
    with open(target, "w", encoding="ascii", newline="") as file:
        file.write(plain)


if __name__ == "__main__":
    main(sys.argv[1:])
