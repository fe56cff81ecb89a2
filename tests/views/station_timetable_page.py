#!/usr/bin/env python3
"""Reads one station timetable page as a browser would and prints what it holds.

Usage: station_timetable_page.py PAGE

The page is decoded by the charset its META declares (Shift_JIS read as the CP932 that
browsers use for it). Output, UTF-8, tab-separated:
    station <header text>
    departure <hour> <minute> <above> <left> <right> <below> <colour> <background> <bold>
one departure line per entry in page order; "-" stands for no background. Exit status 2 when the
page declares no charset or an entry has no minute.
"""
import re
import sys
from html.parser import HTMLParser


class MetaCharset(HTMLParser):
    def __init__(self):
        super().__init__()
        self.charset = None

    def handle_starttag(self, tag, attrs):
        if tag != "meta":
            return
        a = dict(attrs)
        m = re.search(r"charset=([\w-]+)", a.get("content") or "", re.I)
        if a.get("charset"):
            self.charset = a["charset"]
        elif m and (a.get("http-equiv") or "").lower() == "content-type":
            self.charset = m.group(1)


class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.station = None
        self.entries = []       # (hour, lines, colour, background, bold)
        self.hour = None
        self.th = None          # text of the open header cell, colspan flag
        self.cells = []         # background of each open TD
        self.bold = 0
        self.font = None        # colour, lines of the open entry

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "th":
            self.th = ["", "colspan" in a]
        elif tag == "td":
            self.cells.append(a.get("bgcolor") or "-")
        elif tag == "b":
            self.bold = 1
        elif tag == "font":
            self.font = (a.get("color") or "", [""])
        elif tag == "br" and self.font:
            self.font[1].append("")

    def handle_endtag(self, tag):
        if tag == "th" and self.th:
            text, span = self.th[0].strip(), self.th[1]
            if span:
                self.station = text
            else:
                self.hour = int(text)
            self.th = None
        elif tag == "td" and self.cells:
            self.cells.pop()
        elif tag == "b":
            self.bold = 0
        elif tag == "font" and self.font:
            background = self.cells[-1] if self.cells else "-"
            self.entries.append((self.hour, self.font[1], self.font[0], background, self.bold))
            self.font = None

    def handle_data(self, data):
        if self.font:
            self.font[1][-1] += data
        elif self.th:
            self.th[0] += data


def main():
    raw = open(sys.argv[1], "rb").read()
    meta = MetaCharset()
    meta.feed(raw.decode("latin-1"))
    if not meta.charset:
        print("no charset declared", file=sys.stderr)
        return 2
    codec = "cp932" if meta.charset.lower() in ("shift_jis", "shift-jis", "sjis") else meta.charset
    page = Page()
    page.feed(raw.decode(codec))
    page.close()
    out = ["station\t%s" % page.station]
    for hour, lines, colour, background, bold in page.entries:
        at = [i for i, line in enumerate(lines) if re.search(r"[0-9]{2}", line)]
        if not at:
            print("entry without a minute: %r" % lines, file=sys.stderr)
            return 2
        m = re.match(r"(.*?)([0-9]{2})(.*)$", lines[at[0]], re.S)
        above, below = "".join(lines[:at[0]]), "".join(lines[at[0] + 1:])
        fields = [hour, m.group(2), above, m.group(1), m.group(3), below, colour, background, bold]
        out.append("departure\t" + "\t".join(str(f).strip() for f in fields))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
