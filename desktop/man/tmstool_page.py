#!/usr/bin/env python3
"""Writes tmstool's manual page from its own help: the command list of `tmstool --help` and each
command's `tmstool COMMAND --help`, in the language of LOCALE, so that the page names every
command and option the program has.

usage: tmstool_page.py TMSTOOL LOCALE VERSION DATE OUT.1
"""
import os
import re
import subprocess
import sys

# The page's own words; the rest comes from the program.
WORDS = {
    "C": {
        "name": "tmstool \\- multimedia message packages on the command line",
        "heading": "NAME", "synopsis": "SYNOPSIS", "description": "DESCRIPTION", "commands": "COMMANDS",
        "exit": "EXIT STATUS", "see": "SEE ALSO", "manual": "User Commands",
        "about": "tmstool lists, packs, unpacks, checks and fits multimedia message packages "
                 "(\\fI.tms\\fR), exports them as standard MMS (a binary PDU or a MIME message), "
                 "imports received messages into packages and makes one message for every row of a "
                 "table. Each command is described below; "
                 "\\fBtmstool\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR says the same on the terminal.",
        "other": "other commands",
        "general": "0 done; 2 bad arguments or input that cannot be read or written "
                   "(nothing is written then).",
        "usage": "usage:", "exitline": "Exit status:", "setup": [],
    },
    "zh_CN": {
        "name": "tmstool \\- 命令行彩信包工具",
        "heading": "名称", "synopsis": "用法", "description": "描述", "commands": "命令",
        "exit": "退出码", "see": "参见", "manual": "用户命令",
        "about": "tmstool 列出, 打包, 解包, 检查和压缩彩信包 (\\fI.tms\\fR), 把它导出为标准彩信 "
                 "(二进制PDU或MIME消息), 把收到的彩信导入为包, 并为表格的每一行生成一条彩信. 下面说明每个命令; "
                 "\\fBtmstool\\fR \\fI命令\\fR \\fB\\-\\-help\\fR 在终端上给出同样的说明.",
        "other": "其他命令",
        "general": "0 成功; 2 参数错误, 或输入无法读取或写入 (此时不写任何文件).",
        "usage": "用法:", "exitline": "退出码:",
        # troff breaks lines only at spaces: justified Chinese would spread the few there are.
        "setup": [".ad l", ".nh"],
    },
}


def run(tmstool, locale, *args):
    env = dict(os.environ, LANG=f"{locale}.UTF-8", LC_ALL=f"{locale}.UTF-8", LANGUAGE="",
               QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS="detect_leaks=0")
    return subprocess.run([tmstool, *args], env=env, check=True, capture_output=True,
                          text=True).stdout


def roff(text):
    """Text as troff reads it literally: backslashes, dashes and leading dots escaped."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text)


def cjk(ch):
    return ch and ord(ch) > 0x2e7f


def join(lines):
    """Wrapped lines as one paragraph: no space between two CJK characters."""
    out = ""
    for line in lines:
        line = line.strip()
        if out and not (cjk(out[-1]) and cjk(line[:1])):
            out += " "
        out += line
    return out


def usage_line(line):
    """"tmstool list PKG [--json]" with the command in bold."""
    words = line.split()
    return "\\fB" + roff(" ".join(words[:2])) + "\\fR " + roff(" ".join(words[2:]))


def command_section(help_text, words):
    usages, paragraphs, options, exits = [], [[]], [], []
    for line in help_text.rstrip("\n").split("\n"):
        if line.startswith(words["usage"]):
            usages.append(line[len(words["usage"]):].strip())
        elif usages and not options and not any(paragraphs) and line.strip().startswith("tmstool "):
            usages.append(line.strip())
        elif line.startswith(words["exitline"]):
            exits.append(line[len(words["exitline"]):].strip())
        elif re.match(r"^  -", line):
            spec, *said = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            options.append([spec, said])
            paragraphs.append([])
        elif options and re.match(r"^\s{4,}\S", line) and not paragraphs[-1]:
            options[-1][1].append(line)
        elif line.strip():
            paragraphs[-1].append(line)
    out = []
    for usage in usages:
        out += [".TP" if not out else ".TQ", usage_line(usage)]
    # The description, then each option, then what follows the options.
    body = [roff(join(p)) for p in paragraphs if p]
    out.append(body[0] if body else "")
    for spec, said in options:
        out += [".RS", ".TP", "\\fB" + roff(spec) + "\\fR", roff(join(said)), ".RE"]
    for text in body[1:]:
        out += [".IP", text]
    return out, exits


def main():
    tmstool, locale, version, date, target = sys.argv[1:6]
    words = WORDS[locale]
    overview = run(tmstool, locale, "--help")
    commands = [m.group(1) for m in re.finditer(r"^  ([a-z]+)\b", overview, re.M)]
    page = [f'.TH TMSTOOL 1 "{date}" "tmstool {version}" "{words["manual"]}"', *words["setup"],
            f'.SH {words["heading"]}', words["name"], f'.SH {words["synopsis"]}', ".nf"]
    sections, exits = [], []
    for command in commands:
        section, said = command_section(run(tmstool, locale, command, "--help"), words)
        usages = [line for line in section if line.startswith("\\fBtmstool")]
        page += usages
        sections += section
        exits += [(command, e) for e in said]
    page += ["\\fBtmstool \\-\\-help\\fR | \\fB\\-\\-version\\fR", ".fi",
             f'.SH {words["description"]}', words["about"], f'.SH {words["commands"]}']
    page += sections
    page.append(f'.SH {words["exit"]}')
    for command, said in exits:
        page += [".TP", f"\\fB{command}\\fR", roff(said)]
    page += [".TP", words["other"], words["general"]]
    page += [f'.SH {words["see"]}', "\\fBmms\\-composer\\fR(1), \\fBmms\\-packer\\fR(1), \\fBlumaret\\fR(1)"]
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
