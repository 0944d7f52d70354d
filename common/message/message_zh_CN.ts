<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Texts</name>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>file is not plain text</source>
        <translation>文件不是纯文本</translation>
    </message>
    <message>
        <source>content is no picture, audio or video format an MMS message can carry</source>
        <translation>内容不是彩信能携带的图片、音频或视频格式</translation>
    </message>
    <message>
        <source>&lt;%1&gt; holds %2</source>
        <translation>&lt;%1&gt; 中是%2</translation>
    </message>
    <message>
        <source>MP3 audio is not among the OMA MMS core formats (AMR, MIDI); many phones play it</source>
        <translation>MP3 音频不属于 OMA 彩信核心格式 (AMR, MIDI); 多数手机能播放</translation>
    </message>
    <message>
        <source>named .%1 but holds %2</source>
        <translation>扩展名为 .%1, 内容却是%2</translation>
    </message>
    <message>
        <source>the picture&apos;s size cannot be read</source>
        <translation>读不出图片的尺寸</translation>
    </message>
    <message>
        <source>entry %1</source>
        <translation>条目 %1</translation>
    </message>
    <message>
        <source>the name appears more than once; the last one is used</source>
        <translation>名称出现多次; 使用最后一个</translation>
    </message>
    <message>
        <source>not used by the document: kept with the message and sent as an attachment (%1)</source>
        <translation>文档没有用到: 随彩信保留, 作为附件发送 (%1)</translation>
    </message>
    <message>
        <source>a second SMIL document: not shown, and not sent with the message</source>
        <translation>第二个 SMIL 文档: 不显示, 也不随彩信发送</translation>
    </message>
    <message>
        <source>%1 is not among the MMS video formats (3GP, MP4): no MMS content class allows it, and few phones play it</source>
        <translation>%1不属于彩信视频格式 (3GP, MP4): 没有彩信内容类别允许它, 很少手机能播放</translation>
    </message>
    <message>
        <source>%1 (%2, %3 bytes)</source>
        <translation>%1 (%2, %3 字节)</translation>
    </message>
    <message>
        <source>message</source>
        <translation>彩信</translation>
    </message>
    <message>
        <source>fits no MMS content class</source>
        <translation>不属于任何彩信内容类别</translation>
    </message>
    <message>
        <source>%1 is %2, which the class does not carry</source>
        <translation>%1 是%2, 该类别不能携带</translation>
    </message>
    <message>
        <source>%1 holds %2, which the class does not carry</source>
        <translation>%1 含有%2, 该类别不能携带</translation>
    </message>
    <message>
        <source>H.263 video</source>
        <translation>H.263 视频</translation>
    </message>
    <message>
        <source>MPEG-4 Part 2 video</source>
        <translation>MPEG-4 Part 2 视频</translation>
    </message>
    <message>
        <source>H.264 video</source>
        <translation>H.264 视频</translation>
    </message>
    <message>
        <source>H.265 video</source>
        <translation>H.265 视频</translation>
    </message>
    <message>
        <source>AAC or MP3 sound</source>
        <translation>AAC 或 MP3 声音</translation>
    </message>
    <message>
        <source>AMR-NB sound</source>
        <translation>AMR-NB 声音</translation>
    </message>
    <message>
        <source>AMR-WB sound</source>
        <translation>AMR-WB 声音</translation>
    </message>
    <message>
        <source>picture %1 is %2, over %3</source>
        <translation>图片 %1 为 %2, 超过 %3</translation>
    </message>
    <message>
        <source>%1 bytes, over %2</source>
        <translation>%1 字节, 超过 %2</translation>
    </message>
    <message>
        <source>error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>size: %1 bytes
</source>
        <translation>大小: %1 字节
</translation>
    </message>
    <message>
        <source>class: %1 (up to %2</source>
        <translation>类别: %1 (最大 %2</translation>
    </message>
    <message>
        <source>, pictures up to %1</source>
        <translation>, 图片最大 %1</translation>
    </message>
    <message>
        <source>not %1
</source>
        <translation>不属于 %1
</translation>
    </message>
    <message>
        <source>text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>SMIL document</source>
        <translation>SMIL 文档</translation>
    </message>
    <message>
        <source>JPEG picture</source>
        <translation>JPEG 图片</translation>
    </message>
    <message>
        <source>GIF picture</source>
        <translation>GIF 图片</translation>
    </message>
    <message>
        <source>PNG picture</source>
        <translation>PNG 图片</translation>
    </message>
    <message>
        <source>WBMP picture</source>
        <translation>WBMP 图片</translation>
    </message>
    <message>
        <source>AMR audio</source>
        <translation>AMR 音频</translation>
    </message>
    <message>
        <source>AMR-WB audio</source>
        <translation>AMR-WB 音频</translation>
    </message>
    <message>
        <source>MIDI audio</source>
        <translation>MIDI 音频</translation>
    </message>
    <message>
        <source>MP3 audio</source>
        <translation>MP3 音频</translation>
    </message>
    <message>
        <source>WAV audio</source>
        <translation>WAV 音频</translation>
    </message>
    <message>
        <source>3GP video</source>
        <translation>3GP 视频</translation>
    </message>
    <message>
        <source>MP4 video</source>
        <translation>MP4 视频</translation>
    </message>
    <message>
        <source>QuickTime video</source>
        <translation>QuickTime 视频</translation>
    </message>
    <message>
        <source>RealMedia video</source>
        <translation>RealMedia 视频</translation>
    </message>
    <message>
        <source>AVI video</source>
        <translation>AVI 视频</translation>
    </message>
    <message>
        <source>WMV video</source>
        <translation>WMV 视频</translation>
    </message>
    <message>
        <source>Matroska video</source>
        <translation>Matroska 视频</translation>
    </message>
    <message>
        <source>WebM video</source>
        <translation>WebM 视频</translation>
    </message>
    <message>
        <source>MPEG video</source>
        <translation>MPEG 视频</translation>
    </message>
    <message>
        <source>MPEG-TS video</source>
        <translation>MPEG-TS 视频</translation>
    </message>
    <message>
        <source>FLV video</source>
        <translation>FLV 视频</translation>
    </message>
    <message>
        <source>unrecognised content</source>
        <translation>无法识别的内容</translation>
    </message>
    <message>
        <source>frame %1</source>
        <translation>第%1帧</translation>
    </message>
    <message>
        <source>the layout has no root-layout; phones use their whole screen</source>
        <translation>布局没有 root-layout; 手机使用整个屏幕</translation>
    </message>
    <message>
        <source>root-layout %1 &quot;%2&quot; is relative; phones size it to their screen</source>
        <translation>root-layout 的 %1 &quot;%2&quot; 是相对值; 手机按其屏幕确定大小</translation>
    </message>
    <message>
        <source>root-layout %1 &quot;%2&quot; is no length</source>
        <translation>root-layout 的 %1 &quot;%2&quot; 不是长度</translation>
    </message>
    <message>
        <source>region &quot;%1&quot;: %2 &quot;%3&quot; is no length</source>
        <translation>区域 &quot;%1&quot;: %2 &quot;%3&quot; 不是长度</translation>
    </message>
    <message>
        <source>element &lt;%1&gt; is not part of the MMS SMIL profile; phones may skip it</source>
        <translation>元素 &lt;%1&gt; 不属于彩信的 SMIL 规范; 手机可能跳过它</translation>
    </message>
    <message>
        <source>no file (src is empty)</source>
        <translation>没有文件 (src 为空)</translation>
    </message>
    <message>
        <source>file &quot;%1&quot; is not among the message&apos;s files</source>
        <translation>文件 &quot;%1&quot; 不在彩信的文件中</translation>
    </message>
    <message>
        <source>no region; phones place it over the whole message</source>
        <translation>没有区域; 手机把它放满整个彩信</translation>
    </message>
    <message>
        <source>region &quot;%1&quot; is not in the layout</source>
        <translation>区域 &quot;%1&quot; 不在布局中</translation>
    </message>
    <message>
        <source>the frame lasts %1, longer than an hour</source>
        <translation>该帧持续 %1, 超过一小时</translation>
    </message>
    <message>
        <source>the frame lasts %1</source>
        <translation>该帧持续 %1</translation>
    </message>
    <message>
        <source>duration &quot;%1&quot; is no usable clock value; %2</source>
        <translation>时长 &quot;%1&quot; 不是可用的时间值; %2</translation>
    </message>
    <message>
        <source>duration &quot;indefinite&quot;: phones show the frame until the reader moves on; %1</source>
        <translation>时长 &quot;indefinite&quot;: 手机一直显示该帧, 直到读者翻到下一帧; %1</translation>
    </message>
    <message>
        <source>no duration (dur); phones show such a frame for their own default time; %1</source>
        <translation>没有时长 (dur); 手机按自己的默认时间显示这样的帧; %1</translation>
    </message>
    <message>
        <source>the frame has nothing to show</source>
        <translation>该帧没有可显示的内容</translation>
    </message>
    <message>
        <source>region &quot;%1&quot; (%2,%3 %4x%5) lies outside the root layout (%6x%7)</source>
        <translation>区域 &quot;%1&quot; (%2,%3 %4x%5) 超出根布局 (%6x%7)</translation>
    </message>
    <message>
        <source>the document is no XML (%1); a presentation is made of the files</source>
        <translation>文档不是 XML (%1); 由文件生成演示</translation>
    </message>
    <message>
        <source>no SMIL document; a presentation is made of the files</source>
        <translation>没有 SMIL 文档; 由文件生成演示</translation>
    </message>
    <message>
        <source>(no src)</source>
        <translation>(没有 src)</translation>
    </message>
    <message>
        <source> (items)</source>
        <translation> (按内容)</translation>
    </message>
    <message>
        <source> (clip)</source>
        <translation> (按音频)</translation>
    </message>
    <message>
        <source> (default)</source>
        <translation> (默认)</translation>
    </message>
    <message>
        <source> (missing)</source>
        <translation> (缺失)</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1: 文件不存在</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1: 不是普通文件</translation>
    </message>
    <message>
        <source>%1: not a well-formed package: %2</source>
        <translation>%1: 不是完好的彩信包: %2</translation>
    </message>
    <message>
        <source>%1: cannot read: %2</source>
        <translation>%1: 无法读取: %2</translation>
    </message>
    <message>
        <source>%1: cannot read: out of memory</source>
        <translation>%1: 无法读取: 内存不足</translation>
    </message>
    <message>
        <source>%1: cannot read %2: out of memory</source>
        <translation>%1: 无法读取 %2: 内存不足</translation>
    </message>
    <message>
        <source>text fonts and colours are kept in the package and shown by the viewer but are not part of standard MMS: a message exported for a phone loses them</source>
        <translation>文字的字体和颜色保存在彩信包中, 彩信播放器也会显示, 但不属于标准彩信: 导出给手机的彩信会丢失它们</translation>
    </message>
    <message>
        <source>the package is over the budget of %1 bytes (%2K) by %3 bytes</source>
        <translation>彩信包超出限额 %1 字节 (%2K) 达 %3 字节</translation>
    </message>
    <message>
        <source>note</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>img</source>
        <translation>图片</translation>
    </message>
    <message>
        <source>video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>repeatCount &quot;indefinite&quot;: the viewer plays it until stopped; times and videos count it once</source>
        <translation>repeatCount &quot;indefinite&quot;: 播放器循环播放直到停止; 时长和视频只计一遍</translation>
    </message>
    <message>
        <source>repeatCount &quot;%1&quot; is no count; it plays once</source>
        <translation>repeatCount &quot;%1&quot; 不是次数; 只播放一遍</translation>
    </message>
    <message>
        <source>repeatCount &quot;%1&quot; is taken as %2 times</source>
        <translation>repeatCount &quot;%1&quot; 按 %2 次计</translation>
    </message>
    <message>
        <source>frame %1 repeats until stopped (counted once)</source>
        <translation>第%1帧循环播放直到停止 (只计一遍)</translation>
    </message>
    <message>
        <source>frame %1 plays %2 times</source>
        <translation>第%1帧播放 %2 遍</translation>
    </message>
    <message>
        <source>frames %1-%2 repeat until stopped (counted once)</source>
        <translation>第%1-%2帧循环播放直到停止 (只计一遍)</translation>
    </message>
    <message>
        <source>frames %1-%2 play %3 times</source>
        <translation>第%1-%2帧播放 %3 遍</translation>
    </message>
    <message>
        <source>%1; %2 in all</source>
        <translation>%1; 共 %2</translation>
    </message>
    <message>
        <source>vCard</source>
        <translation>名片</translation>
    </message>
    <message>
        <source>vCalendar</source>
        <translation>日程</translation>
    </message>
    <message>
        <source>BMP picture</source>
        <translation>BMP图片</translation>
    </message>
    <message>
        <source>HTML text</source>
        <translation>HTML文本</translation>
    </message>
    <message>
        <source>file</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>%1 file</source>
        <translation>%1文件</translation>
    </message>
    <message>
        <source>Attachments: %1</source>
        <translation>附件: %1</translation>
    </message>
    <message>
        <source>%1 declares the character set &quot;%2&quot;, which no converter knows</source>
        <translation>%1 声明的字符集 &quot;%2&quot; 没有转换器认识</translation>
    </message>
    <message>
        <source>the message has no parts</source>
        <translation>消息没有任何部分</translation>
    </message>
    <message>
        <source>%1 is longer than %2 MiB: it was kept as it came, %3</source>
        <translation>%1 超过 %2 MiB: 按原样保留, %3</translation>
    </message>
    <message>
        <source>its references as they were</source>
        <translation>引用保持原样</translation>
    </message>
    <message>
        <source>not converted</source>
        <translation>未转换</translation>
    </message>
    <message>
        <source>%1 is not well-formed XML: its references were left as they were</source>
        <translation>%1 不是格式正确的 XML: 引用保持原样</translation>
    </message>
    <message>
        <source>the file ends inside the message&apos;s headers: it has no body</source>
        <translation>文件在消息头中结束: 没有正文</translation>
    </message>
    <message>
        <source>not a MIME message: it has no Content-Type header</source>
        <translation>不是 MIME 消息: 没有 Content-Type 头</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>文件是空的</translation>
    </message>
    <message>
        <source>not an MMS PDU: it does not start with X-Mms-Message-Type</source>
        <translation>不是彩信 PDU: 开头不是 X-Mms-Message-Type</translation>
    </message>
    <message>
        <source>the PDU ends without a Content-Type and a body</source>
        <translation>PDU 结束时没有 Content-Type 和正文</translation>
    </message>
    <message>
        <source>an MM7 request without its SOAP part</source>
        <translation>MM7 请求缺少 SOAP 部分</translation>
    </message>
    <message>
        <source>an MM7 request that is neither a SubmitReq nor a DeliverReq</source>
        <translation>MM7 请求既不是 SubmitReq 也不是 DeliverReq</translation>
    </message>
    <message>
        <source>part %1 (&quot;%2&quot;)</source>
        <translation>第 %1 部分 (&quot;%2&quot;)</translation>
    </message>
    <message>
        <source>part %1</source>
        <translation>第 %1 部分</translation>
    </message>
    <message>
        <source>%1: too large to read</source>
        <translation>%1: 太大, 无法读取</translation>
    </message>
    <message>
        <source>at byte %1: the file ends early: it changed while it was read</source>
        <translation>第 %1 字节处: 文件提前结束: 读取时它被改动了</translation>
    </message>
    <message>
        <source>at byte %1: %2</source>
        <translation>第 %1 字节处: %2</translation>
    </message>
    <message>
        <source>the PDU is cut short: a value is missing</source>
        <translation>PDU 被截断: 缺少一个值</translation>
    </message>
    <message>
        <source>at byte %1: the PDU is cut short inside a uintvar</source>
        <translation>第 %1 字节处: PDU 在 uintvar 中被截断</translation>
    </message>
    <message>
        <source>at byte %1: a uintvar over 32 bits</source>
        <translation>第 %1 字节处: uintvar 超过 32 位</translation>
    </message>
    <message>
        <source>at byte %1: a uintvar longer than 5 bytes</source>
        <translation>第 %1 字节处: uintvar 长于 5 字节</translation>
    </message>
    <message>
        <source>byte 0x%1 where a value length belongs</source>
        <translation>应为值长度的位置是字节 0x%1</translation>
    </message>
    <message>
        <source>%1 needs %2 bytes, only %3 are left</source>
        <translation>%1需要 %2 字节, 只剩 %3 字节</translation>
    </message>
    <message>
        <source>a text runs to the end without its 0 byte</source>
        <translation>文本直到结尾都没有结束的 0 字节</translation>
    </message>
    <message>
        <source>an integer of %1 bytes</source>
        <translation>%1 字节的整数</translation>
    </message>
    <message>
        <source>an integer</source>
        <translation>整数</translation>
    </message>
    <message>
        <source>a value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>an encoded string</source>
        <translation>编码字符串</translation>
    </message>
    <message>
        <source>a content type</source>
        <translation>内容类型</translation>
    </message>
    <message>
        <source>a content disposition</source>
        <translation>内容处置</translation>
    </message>
    <message>
        <source>multiparts nested deeper than %1 levels</source>
        <translation>多部分嵌套超过 %1 层</translation>
    </message>
    <message>
        <source>at byte %1: the body declares %2 parts, but the %3 bytes after it hold at most %4</source>
        <translation>第 %1 字节处: 正文声明有 %2 个部分, 但其后的 %3 字节最多容纳 %4 个</translation>
    </message>
    <message>
        <source>the headers of part %1</source>
        <translation>第 %1 部分的头</translation>
    </message>
    <message>
        <source>the data of part %1</source>
        <translation>第 %1 部分的数据</translation>
    </message>
    <message>
        <source>byte 0x%1 starts no header field</source>
        <translation>字节 0x%1 不是任何头字段的开头</translation>
    </message>
    <message>
        <source>the From header</source>
        <translation>From 头</translation>
    </message>
    <message>
        <source>message type 0x%1</source>
        <translation>消息类型 0x%1</translation>
    </message>
    <message>
        <source>an m-notification-ind carries no message, only where to fetch it (X-Mms-Content-Location: %1)</source>
        <translation>m-notification-ind 不携带消息, 只说明从哪里获取 (X-Mms-Content-Location: %1)</translation>
    </message>
    <message>
        <source>an %1 PDU carries no message</source>
        <translation>%1 PDU 不携带消息</translation>
    </message>
    <message>
        <source>cannot read a part: %1</source>
        <translation>无法读取一个部分: %1</translation>
    </message>
    <message>
        <source>the header field at byte %1 is longer than %2 bytes</source>
        <translation>第 %1 字节处的头字段长于 %2 字节</translation>
    </message>
    <message>
        <source>cannot read the file: %1</source>
        <translation>无法读取文件: %1</translation>
    </message>
</context>
</TS>
