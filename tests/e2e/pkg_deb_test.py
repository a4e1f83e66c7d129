#!/usr/bin/env python3
"""The Debian package as a user gets it.

Builds the .deb with cpack, checks its control fields and that lintian finds no error and no
warning in it, unpacks it with dpkg -x into a scratch root and runs the programs from there:
--version, --help and --ports answer on standard output with status 0 and leave no file behind,
and the manual page renders without warnings and names every option that --help lists.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile


class Failure(Exception):
    pass


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **options)


def check(condition, message):
    if not condition:
        raise Failure(message)


def build_package(cpack, config, scratch):
    out = os.path.join(scratch, "out")
    result = run([cpack, "-G", "DEB", "--config", config, "-B", out])
    check(result.returncode == 0, "cpack failed:\n" + result.stdout + result.stderr)
    packages = glob.glob(os.path.join(out, "quirno_*.deb"))
    check(len(packages) == 1, "expected one quirno_*.deb in %s, found %s" % (out, packages))
    return packages[0]


def check_control(package, version):
    fields = {}
    for name in ("Package", "Version", "Section", "Maintainer", "Depends", "Description"):
        result = run(["dpkg-deb", "--field", package, name])
        check(result.returncode == 0, "dpkg-deb --field %s failed: %s" % (name, result.stderr))
        fields[name] = result.stdout.strip()
    check(fields["Package"] == "quirno", "Package: %r" % fields["Package"])
    check(fields["Version"].startswith(version + "-"), "Version: %r" % fields["Version"])
    check(fields["Section"] == "comm", "Section: %r" % fields["Section"])
    check(fields["Maintainer"] == "QUIRNO developers <quirno@example.org>",
          "Maintainer: %r" % fields["Maintainer"])
    # Without these apt would install the programs on a system that cannot run them.
    depends = [part.split()[0] for part in fields["Depends"].split(",") if part.strip()]
    for library in ("libc6", "libstdc++6"):
        check(library in depends, "Depends lacks %s: %r" % (library, fields["Depends"]))
    check(fields["Description"].startswith("full-screen serial terminal"),
          "Description: %r" % fields["Description"])


def check_lintian(package):
    """Debian's own check of the package, at its default level: no error, no warning."""
    lintian = shutil.which("lintian")
    check(lintian is not None, "lintian is not installed (Debian package lintian; ./build.sh "
          "deps installs it)")
    result = run([lintian, "--fail-on", "error,warning", package])
    findings = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    check(result.returncode == 0 and not findings,
          "lintian (status %d):\n%s" % (result.returncode, result.stdout + result.stderr))


def unpack(package, scratch):
    root = os.path.join(scratch, "root")
    result = run(["dpkg", "-x", package, root])
    check(result.returncode == 0, "dpkg -x failed: " + result.stderr)
    for path in ("usr/bin/quirno", "usr/bin/quirno-sim", "usr/share/man/man1/quirno.1.gz",
                 "usr/share/man/man1/quirno-sim.1.gz", "usr/share/doc/quirno/README.md",
                 "usr/share/doc/quirno/changelog.Debian.gz", "usr/share/doc/quirno/copyright",
                 "usr/share/bash-completion/completions/quirno"):
        check(os.path.isfile(os.path.join(root, path)), "the package lacks /" + path)
    for program in ("quirno", "quirno-sim"):
        check(os.access(os.path.join(root, "usr/bin", program), os.X_OK),
              program + " is not executable")
    return root


class Program:
    """The unpacked quirno, run where a stray settings file or log would show."""

    def __init__(self, root, scratch):
        self.path = os.path.join(root, "usr/bin/quirno")
        self.home = os.path.join(scratch, "home")
        self.work = os.path.join(scratch, "work")
        os.makedirs(self.home)
        os.makedirs(self.work)
        self.environment = dict(os.environ, HOME=self.home,
                                XDG_CONFIG_HOME=os.path.join(self.home, ".config"))

    def run(self, *arguments):
        # No terminal on standard input: the options must answer without setting one up.
        result = run([self.path, *arguments], cwd=self.work, env=self.environment,
                     stdin=subprocess.DEVNULL)
        left = [os.path.join(folder, name) for folder in (self.home, self.work)
                for name in os.listdir(folder)]
        check(not left, "%s left files behind: %s" % (" ".join(arguments), left))
        return result

    def answer(self, *arguments):
        result = self.run(*arguments)
        name = " ".join(arguments)
        check(result.returncode == 0, "quirno %s: status %d, stderr %r"
              % (name, result.returncode, result.stderr))
        check(result.stderr == "", "quirno %s wrote to stderr: %r" % (name, result.stderr))
        return result.stdout.splitlines()


def check_options(program, version, scratch):
    lines = program.answer("--version")
    check(lines and lines[0] == "quirno (QUIRNO) " + version,
          "--version begins %r" % (lines[:1],))

    help_lines = program.answer("--help")
    check(help_lines and help_lines[0] == "Usage: quirno [OPTION]... [SCRIPT]",
          "--help begins %r" % (help_lines[:1],))

    ports = program.answer("--ports")
    check(len(ports) == 12, "--ports gave %d lines:\n%s" % (len(ports), "\n".join(ports)))
    for number, line in enumerate(ports, start=1):
        check(line.startswith("COM%d " % number), "--ports line %d: %r" % (number, line))

    # A by-id style link given before --ports is listed with where it leads.
    link = os.path.join(scratch, "usb-Maker_Adapter_1234-if00-port0")
    os.symlink("/dev/null", link)
    mapped = program.answer("/COM3=" + link, "--ports")
    check(link + " -> /dev/null" in mapped[2], "--ports after /COM3=: %r" % mapped[2])

    refused = program.run("--no-such-option")
    check(refused.returncode == 2 and "unrecognized option '--no-such-option'" in refused.stderr,
          "--no-such-option: status %d, stderr %r" % (refused.returncode, refused.stderr))
    return help_lines


def check_manual(root, version, help_lines):
    page = os.path.join(root, "usr/share/man/man1/quirno.1.gz")
    if shutil.which("man") is None:
        print("SKIP: man is not installed (Debian package man-db); the manual page was not "
              "rendered")
        return
    environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    result = run(["man", "--warnings", "-l", page], env=environment)
    check(result.returncode == 0, "man failed: " + result.stderr)
    check(result.stderr == "", "the manual page renders with warnings:\n" + result.stderr)
    text = result.stdout
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "SCRIPT LANGUAGE",
                    "FILES", "SERIAL DEVICES", "EXIT STATUS", "SEE ALSO"):
        check(re.search(r"^%s$" % section, text, re.MULTILINE), "no section " + section)
    check(("QUIRNO " + version) in text, "the manual page is not of version " + version)
    # Every option --help offers is described in the manual page (its placeholders are in
    # capitals there and in italics here, hence the comparison without case).
    options = set()
    for line in help_lines:
        match = re.match(r"\s+((?:/|--)\S+(?:, (?:/|--)\S+)*)\s", line)
        if match:
            options.update(match.group(1).split(", "))
    check(len(options) >= 10, "too few options found in --help: %s" % sorted(options))
    for option in sorted(options):
        check(option.lower() in text.lower(), "the manual page does not describe " + option)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--version", required=True)
    arguments = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="quirno-pkg-")
    try:
        package = build_package(arguments.cpack, arguments.config, scratch)
        check_control(package, arguments.version)
        check_lintian(package)
        root = unpack(package, scratch)
        program = Program(root, scratch)
        help_lines = check_options(program, arguments.version, scratch)
        check_manual(root, arguments.version, help_lines)
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("PASS: %s" % os.path.basename(package))
    return 0


if __name__ == "__main__":
    sys.exit(main())
