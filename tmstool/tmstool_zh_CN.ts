<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>tmstool</name>
    <message>
        <source>usage: tmstool pack OUT.tms FILE...
Writes a package of the FILEs in the order given, each entry named by the file&apos;s name
(code page 936), exactly as the package assembler does, without its limit of ten files.
OUT.tms is replaced only once the whole package is written.
</source>
        <translation>用法: tmstool pack 输出.tms 文件...
按给定顺序把文件写成一个包, 每个文件以其文件名 (代码页936) 命名, 与tms保存器写的完全相同,
但没有十个文件的限制. 整个包写完后才替换输出.tms.
</translation>
    </message>
    <message>
        <source>usage: tmstool export PKG --mms OUT.mms [--to NUMBER]... [--subject TEXT]
       tmstool export PKG --mime OUT.eml [--to NUMBER]... [--subject TEXT]
--mms writes an m-send-req PDU (MMS encapsulation 1.2) for an MMS gateway; --mime writes a
MIME multipart/related message for MM7 and e-mail gateways. The SMIL part comes first and
is made standard: colours as #RRGGBB, lengths in pixels or percent, durations in ms, only
the MMS SMIL profile. Text is sent as UTF-8; every part gets its content type by content,
a Content-ID and a Content-Location.
  --to NUMBER     a recipient: a phone number (sent as NUMBER/TYPE=PLMN) or an e-mail address
  --subject TEXT  the subject
</source>
        <translation>用法: tmstool export 包 --mms 输出.mms [--to 号码]... [--subject 主题]
      tmstool export 包 --mime 输出.eml [--to 号码]... [--subject 主题]
--mms 为彩信网关写一个m-send-req PDU (MMS封装1.2); --mime 为MM7和电子邮件网关写一个MIME
multipart/related消息. SMIL部分在最前面, 并被改为标准形式: 颜色为#RRGGBB, 长度为像素或百分比,
时长以毫秒计, 只用MMS SMIL规范的内容. 文字以UTF-8发送; 每个部分按内容得到其内容类型,
一个Content-ID和一个Content-Location.
  --to 号码       一个收件人: 电话号码 (以 号码/TYPE=PLMN 发送) 或电子邮件地址
  --subject 主题  主题
</translation>
    </message>
    <message>
        <source>%1: %2 needs a value</source>
        <translation>%1: %2 需要一个值</translation>
    </message>
    <message>
        <source>%1: unknown option %2</source>
        <translation>%1: 未知的选项 %2</translation>
    </message>
    <message>
        <source>%1: missing arguments</source>
        <translation>%1: 缺少参数</translation>
    </message>
    <message>
        <source>%1: unexpected argument %2</source>
        <translation>%1: 多余的参数 %2</translation>
    </message>
    <message>
        <source>%1  total, %2 entries
</source>
        <translation>%1  总计, %2 个文件
</translation>
    </message>
    <message>
        <source>%1: the path has no file name</source>
        <translation>%1: 路径中没有文件名</translation>
    </message>
    <message>
        <source>%1: cannot be named in a package: %2</source>
        <translation>%1: 无法作为包中的文件名: %2</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1: 没有这个文件</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1: 不是文件夹</translation>
    </message>
    <message>
        <source>%1: folder is not empty (--force writes into it anyway)</source>
        <translation>%1: 文件夹不是空的 (--force 仍然写入)</translation>
    </message>
    <message>
        <source>%1: cannot make the folder</source>
        <translation>%1: 无法建立文件夹</translation>
    </message>
    <message>
        <source>%1: cannot write into the folder: %2</source>
        <translation>%1: 无法写入文件夹: %2</translation>
    </message>
    <message>
        <source>%1: cannot write: %2</source>
        <translation>%1: 无法写入: %2</translation>
    </message>
    <message>
        <source>export: give exactly one of --mms OUT.mms and --mime OUT.eml</source>
        <translation>export: 只能给出 --mms 输出.mms 和 --mime 输出.eml 之一</translation>
    </message>
    <message>
        <source>export: --subject given twice</source>
        <translation>export: --subject 给了两次</translation>
    </message>
    <message>
        <source>tmstool: %1: out of memory (the system refused more memory to %2 it; a limit such as ulimit -v may be too low)
</source>
        <translation>tmstool: %1: 内存不足 (系统拒绝再给%2它更多的内存; 可能是 ulimit -v 之类的限制太低)
</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>未知的命令 %1</translation>
    </message>
    <message>
        <source>tmstool: %1 (tmstool %2 --help)
</source>
        <translation>tmstool: %1 (tmstool %2 --help)
</translation>
    </message>
    <message>
        <source>usage: tmstool COMMAND [OPTION]... ARG...

commands:
  list PKG [--json]                 the entries of a package with their sizes
  pack OUT.tms FILE...              a package of the files, in that order
  unpack PKG DIR [--force]           the entries of a package into a folder
  check PKG [--budget SIZE]          whether the message would be taken by phones
  fit --budget SIZE IN.tms OUT.tms   the message under SIZE bytes, its pictures and clips
                                     re-encoded
  export PKG --mms OUT.mms|--mime OUT.eml [--to NUMBER]... [--subject TEXT]
                                     the message as a standard MMS or MIME message
  import IN.mms|IN.eml OUT.tms       a received MMS PDU or MIME message as a package

&apos;tmstool COMMAND --help&apos; describes a command; &apos;tmstool --version&apos; gives the version.
</source>
        <translation>用法: tmstool 命令 [选项]... 参数...

命令:
  list 包 [--json]                  列出包中的文件及其大小
  pack 输出.tms 文件...             按给定顺序把文件存为一个包
  unpack 包 文件夹 [--force]        把包中的文件写入文件夹
  check 包 [--budget 大小]          检查手机能否接收这条彩信
  fit --budget 大小 输入.tms 输出.tms
                                    重新编码图片和视频音频, 使彩信不超过给定大小
  export 包 --mms 输出.mms|--mime 输出.eml [--to 号码]... [--subject 主题]
                                    把彩信导出为标准的MMS或MIME消息
  import 输入.mms|输入.eml 输出.tms  把收到的MMS PDU或MIME消息存为一个包

&apos;tmstool 命令 --help&apos; 说明一个命令; &apos;tmstool --version&apos; 显示版本号.
</translation>
    </message>
    <message>
        <source>usage: tmstool unpack PKG DIR [--force]
Writes every entry of PKG into the folder DIR under its name, with the editor&apos;s rules:
names with a folder part, control characters or bytes that are not GBK are refused, and
nothing is written outside DIR. Nothing is written at all unless the whole package is good.
DIR is made when missing (and removed again when the package is refused) and must be empty
unless --force is given; with --force, files of the same names are replaced and other files
stay.
</source>
        <translation>用法: tmstool unpack 包 文件夹 [--force]
按编辑器的规则把包中的每个文件以其名字写入文件夹: 拒绝带文件夹部分、控制字符或非GBK字节的名字,
不在文件夹之外写任何东西. 只有整个包完好时才写入.
文件夹不存在时会建立 (包被拒绝时再删除); 除非给出--force, 它必须是空的; 给出--force时,
同名文件被替换, 其他文件保留.
</translation>
    </message>
    <message>
        <source>usage: tmstool fit --budget SIZE [--pictures-only] [--trim] IN.tms OUT.tms
Writes the message of IN.tms to OUT.tms no larger than SIZE bytes (300K, 300k, 1M: 1024
bytes a K; 307200) as a phone counts the package.
Video and audio first become what the smallest content class of SIZE carries: sound AMR-NB
(8 kHz mono), video 3GP with H.263 (MPEG-4 Part 2 where the class takes it, from 300K up)
at 128x96, 176x144 or 352x288, the largest that fits its region, the picture letterboxed
(cut for a region that slices, stretched for one that fills), with AMR-NB sound.
Then, while over SIZE, the biggest saving first: pictures down to the largest region each is
shown in; the clips&apos; bit rates (video from the bytes left and the clip&apos;s length, sound from
12.2 down to 4.75 kbit/s); JPEG qualities from 85 down to 40; video frame rates down to
5 fps; video sizes down to 128x96; pictures smaller than their region (said in the report).
Proportions are kept; a JPEG comes out upright with no EXIF orientation; a PNG stays PNG;
GIF (animated ones too) and WBMP pictures and MIDI sound stay as they are. A file is replaced
only by fewer bytes, except a clip converted to a phone format. File names and every other
entry stay the same. Prints what was changed: sizes, formats and bit rates.
  --pictures-only  leaves video and audio as they are
  --trim           cuts a clip still too long at the lowest settings to the length that fits
OUT.tms is replaced only once it is whole. When SIZE cannot be reached it still gets the
smallest package the settings allow; the report names the biggest files left and the length
at which a clip would fit.
Exit status: 0 under SIZE, 1 written but still over SIZE, 2 bad input (nothing written).
</source>
        <translation>用法: tmstool fit --budget 大小 [--pictures-only] [--trim] 输入.tms 输出.tms
把输入.tms的彩信写入输出.tms, 按手机所计的包大小不超过给定字节数 (300K, 300k, 1M: 1K为1024
字节; 307200).
视频和音频先转换为给定大小所属的最小彩信内容类别支持的格式: 声音为AMR-NB (8 kHz单声道), 视频为
3GP中的H.263 (从300K起该类别也支持MPEG-4 Part 2), 大小为128x96、176x144或352x288中放得进其区域的
最大者, 画面加黑边 (区域为slice时裁切, 为fill时拉伸), 声音为AMR-NB.
然后, 仍然超出时, 节省最多的先做: 把图片缩小到显示它的最大区域; 降低片段的码率 (视频按剩余字节和
片段长度计算, 声音从12.2降到4.75 kbit/s); 把JPEG质量从85逐步降到40; 把视频帧率降到5 fps; 把视频
缩小到128x96; 把图片缩小到区域以下 (报告中会说明).
图片保持比例; JPEG按EXIF方向转正后写入, 不带方向标记; PNG仍为PNG; GIF (包括动画GIF) 和WBMP图片
以及MIDI声音保持不变. 文件只在字节更少时才被替换, 转换为手机格式的片段除外. 文件名和其他文件都
不变. 输出所做的改动: 大小、格式和码率.
  --pictures-only  视频和音频保持不变
  --trim           在最低设置下仍然过长的片段截短到放得下的长度
输出.tms只在完整写好后才被替换. 无法达到给定大小时仍写入所能达到的最小的包; 报告列出剩下最大的
文件和片段放得下的长度.
退出码: 0 不超过给定大小, 1 已写入但仍超出, 2 输入有误 (什么都不写).
</translation>
    </message>
    <message>
        <source>%1  package bytes as a phone counts them (%2K)
</source>
        <translation>%1  手机所计的包字节数 (%2K)
</translation>
    </message>
    <message>
        <source>--budget given twice</source>
        <translation>--budget 给出了两次</translation>
    </message>
    <message>
        <source>--budget: %1 is no size (such as 300K, 1M or 307200)</source>
        <translation>--budget: %1 不是大小 (例如 300K, 1M 或 307200)</translation>
    </message>
    <message>
        <source>fit: --budget SIZE is missing</source>
        <translation>fit: 缺少 --budget 大小</translation>
    </message>
    <message>
        <source>%1: changed while it was read</source>
        <translation>%1: 读取时被改动了</translation>
    </message>
    <message>
        <source>  (below its region)</source>
        <translation>  (小于所在区域)</translation>
    </message>
    <message>
        <source>usage: tmstool list PKG [--json]
Lists the entries of the package PKG in order: size in bytes and name, then the total of the
contents, then the package&apos;s own size as a phone counts it (names and lengths included), in
bytes and in kilobytes of 1024 bytes, rounded up.
PKG may also be a received message (an MMS PDU or a MIME message, told by its content):
its subject, sender and date come first, then the files a package of it would hold, and
the size of that package.
  --json   one JSON object: {&quot;package&quot;, &quot;entries&quot;: [{&quot;name&quot;, &quot;size&quot;, &quot;offset&quot;}], &quot;total&quot;, &quot;packageBytes&quot;}
           and for a received message &quot;subject&quot;, &quot;from&quot; and &quot;date&quot;
</source>
        <translation>用法: tmstool list 包 [--json]
按顺序列出包中的文件: 字节数和文件名, 然后是内容的总计, 最后是手机所计的包本身的大小
(包括文件名和长度字段), 以字节和K (1024字节, 向上取整) 表示.
包也可以是收到的彩信 (MMS PDU或MIME邮件, 按内容判断): 先列出主题, 发送者和日期,
再列出导入后包中会有的文件, 以及那个包的大小.
  --json   输出一个JSON对象: {&quot;package&quot;, &quot;entries&quot;: [{&quot;name&quot;, &quot;size&quot;, &quot;offset&quot;}], &quot;total&quot;, &quot;packageBytes&quot;}
           收到的彩信另有 &quot;subject&quot;, &quot;from&quot; 和 &quot;date&quot;
</translation>
    </message>
    <message>
        <source>usage: tmstool check PKG [--budget SIZE]
Reports, one finding a line with its frame and item, whether the document parses, every src
is in the package and every entry is used, every region lies inside the root layout, every
frame has a positive duration and every file holds a format an MMS message can carry (told
by content). Then the message&apos;s size and the smallest OMA MMS content class it fits (Text,
Image Basic, Image Rich, Video Basic, Video Rich, Megapixel), and why it fits no smaller one.
Notes say what phones lose without it being an error, such as the texts&apos; fonts and colours.
  --budget SIZE  also an error when the package is larger than SIZE bytes (300K, 1M, 307200)
PKG may also be a received message (an MMS PDU or a MIME message), checked as it imports.
Exit status: 0 conforms to a class, 1 warnings only, 2 errors.
</source>
        <translation>用法: tmstool check 包 [--budget 大小]
每行报告一项发现及其帧和项目: 文档能否解析, 每个src是否在包中, 每个文件是否被用到, 每个区域是否
在根布局之内, 每帧的时长是否为正, 每个文件是否为彩信能承载的格式 (按内容判断).
然后给出彩信的大小和它符合的最小OMA MMS内容类 (Text, Image Basic, Image Rich, Video Basic,
Video Rich, Megapixel), 以及它为何不符合更小的类.
提示 (note) 说明手机会丢掉但不算错误的内容, 例如文本的字体和颜色.
  --budget 大小  包大于该字节数时也报告错误 (300K, 1M, 307200)
包也可以是收到的彩信 (MMS PDU或MIME邮件), 按导入后的样子检查.
退出码: 0 符合某一类, 1 只有警告, 2 有错误.
</translation>
    </message>
    <message>
        <source>  cut from %1 s to %2 s</source>
        <translation>  从 %1 秒截短到 %2 秒</translation>
    </message>
    <message>
        <source>  fits at %1 s of its %2 s (--trim cuts it)</source>
        <translation>  截短到 %1 秒 (共 %2 秒) 可以放下 (--trim 截短)</translation>
    </message>
    <message>
        <source>  fits at no length: the rest is over the budget</source>
        <translation>  多短都放不下: 其余部分已超出限额</translation>
    </message>
</context>
</TS>
