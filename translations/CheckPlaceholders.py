#!/usr/bin/env python3
"""Fails when a translation of a catalogue loses or adds what the program fills
in or the user types: the {names} and %1..%9 (and %n in plural forms) of its
source, and every option name a --help text gives."""
import re
import sys
import xml.etree.ElementTree as ET

FIELDS = re.compile(r"\{[a-z-]+\}|%[1-9n]")
OPTIONS = re.compile(r"(?<![\w-])--?[a-z][a-z0-9.-]*(?:=[a-z]+)?")


def fields(text):
    return sorted(FIELDS.findall(text))


def options(text):
    # Words of a text that merely start with a hyphen ("-1 to 10") are not options.
    return sorted(set(word.rstrip(".-") for word in OPTIONS.findall(text) if not word[1:2].isdigit()))


def main(path):
    faults = []
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            forms = [form.text or "" for form in translation.iter("numerusform")] or [translation.text or ""]
            for form in forms:
                if fields(form) != fields(source):
                    faults.append(f"{name}: {source[:50]!r}: {fields(form)} in place of {fields(source)}")
                if options(form) != options(source):
                    faults.append(f"{name}: {source[:50]!r}: options {options(form)} in place of {options(source)}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
