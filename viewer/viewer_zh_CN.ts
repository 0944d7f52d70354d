<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Lumaret</name>
    <message>
        <source>attachment: %1, not shown by the document
</source>
        <translation>附件: %1, 文档不显示
</translation>
    </message>
    <message>
        <source>Usage:
  Lumaret [PACKAGE.tms]                  plays the message in a window
  Lumaret --render N OUT.png PACKAGE.tms writes frame N (from 0) as a PNG picture at the
                                         message&apos;s own size
  Lumaret --info PACKAGE.tms             one line per frame: its duration and items
  Lumaret --video OUT.mp4 [--scale N] [--max-length SECONDS] PACKAGE.tms
                                         writes the message as it plays as an MP4 video
                                         (H.264 and AAC, 25 frames a second); --scale N
                                         (1 to 4) makes it N times as large; a message
                                         longer than 600 seconds is refused unless
                                         --max-length allows it
  Lumaret --help | --version             this help | the version
Exit status: 0 done; 1 bad arguments or the picture or video cannot be written; 2 the package
cannot be played.
</source>
        <translation>用法:
  Lumaret [包.tms]                    在窗口中播放彩信
  Lumaret --render N 输出.png 包.tms   把第N帧 (从0数起) 按彩信原尺寸写成PNG图片
  Lumaret --info 包.tms               每帧一行: 时长和内容
  Lumaret --video 输出.mp4 [--scale N] [--max-length 秒数] 包.tms
                                      把彩信按播放的样子写成MP4视频 (H.264和AAC, 每秒25帧);
                                      --scale N (1到4) 放大N倍; 长于600秒的彩信不导出,
                                      除非 --max-length 放宽
  Lumaret --help | --version          本说明 | 版本号
退出码: 0 成功; 1 参数错误或无法写出图片或视频; 2 包无法播放
</translation>
    </message>
    <message>
        <source>frame number “%1” is not 0 or a positive whole number
</source>
        <translation>帧号“%1”不是0或正整数
</translation>
    </message>
    <message>
        <source>“%1” has no frame %2: it has %3 frames, counted from 0
</source>
        <translation>“%1”没有第%2帧: 共%3帧, 从0数起
</translation>
    </message>
    <message>
        <source>cannot write “%1”: %2
</source>
        <translation>无法写入“%1”: %2
</translation>
    </message>
    <message>
        <source>the picture cannot be encoded as PNG</source>
        <translation>图片无法编码为PNG</translation>
    </message>
    <message>
        <source>Cannot play “%1”: %2</source>
        <translation>无法播放“%1”: %2</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>cannot make a temporary folder: %1</source>
        <translation>无法建立临时文件夹: %1</translation>
    </message>
    <message>
        <source>a part is too large for a package</source>
        <translation>有一个部分太大, 无法存入包中</translation>
    </message>
    <message>
        <source>the message has no frame to play</source>
        <translation>没有可以播放的帧</translation>
    </message>
    <message>
        <source>Previous frame (←, PageUp)</source>
        <translation>上一帧 (←, PageUp)</translation>
    </message>
    <message>
        <source>Play/pause (Space)</source>
        <translation>播放/暂停 (空格)</translation>
    </message>
    <message>
        <source>Next frame (→, PageDown)</source>
        <translation>下一帧 (→, PageDown)</translation>
    </message>
    <message>
        <source>Play from the start (Home)</source>
        <translation>从头播放 (Home)</translation>
    </message>
    <message>
        <source>Current frame / frames</source>
        <translation>当前帧 / 帧数</translation>
    </message>
    <message>
        <source>Time left in this frame</source>
        <translation>本帧剩余时间</translation>
    </message>
    <message>
        <source>Zoom (Ctrl++, Ctrl+-); full screen (F11)</source>
        <translation>缩放 (Ctrl++, Ctrl+-); 全屏 (F11)</translation>
    </message>
    <message>
        <source>Usage: Lumaret [PACKAGE.tms]</source>
        <translation>用法: Lumaret [包.tms]</translation>
    </message>
    <message>
        <source>Messages (*.tms *.mms *.eml)|*.tms;*.mms;*.eml|All files|*</source>
        <translation>彩信 (*.tms *.mms *.eml)|*.tms;*.mms;*.eml|所有文件|*</translation>
    </message>
</context>
</TS>
