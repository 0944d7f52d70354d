/*
 * Hands the command line to the shared option routine with the editor's name and Chinese usage
 * text, and returns its answer unchanged, an empty one included.
 */
#include "composer/about_options.h"

#include "common/program/program_options.h"

std::optional<int> AnswerEditorAboutOptions(int argc, char** argv) {
    return program::AnswerAboutOptions(
        argc, argv,
        {"composer", QStringLiteral("用法: composer [message.tms]\n"
                                    "彩信编辑器: 一帧一帧地编排文字、图片、视频和声音, 保存为 .tms 彩信包.\n"
                                    "  message.tms   要打开的彩信包\n"
                                    "  -h, --help    显示本说明\n"
                                    "  --version     显示版本号\n"),
         1});
}
