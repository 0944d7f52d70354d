<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>tmstool</name>
    <message>
        <source>  (attachment, %1: not shown by the document)</source>
        <translation>  (附件, %1: 文档不显示)</translation>
    </message>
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
a Content-ID and a Content-Location. Files the document does not show go as attachments.
  --to NUMBER     a recipient: a phone number (sent as NUMBER/TYPE=PLMN) or an e-mail address
  --subject TEXT  the subject; without it, the title the message&apos;s SMIL document keeps

       tmstool export PKG --mm7 OUT.xml [--vasp-id ID] [--vas-id ID] [--to NUMBER]... [MM7 OPTION]...
--mm7 writes an MM7 SubmitReq (3GPP TS 23.140) as a content provider submits it: the SOAP 1.1
envelope, then the MIME message above, in one multipart/related of type text/xml; the file&apos;s
header gives the Content-Type of the HTTP request. Recipients and the sender are phone
numbers, short codes (3 to 6 digits) or e-mail addresses.
  --vasp-id ID, --vas-id ID   the content provider and its service
  --from ADDRESS              SenderAddress
  --cc ADDRESS, --bcc ADDRESS more recipients
  --service-code CODE, --linked-id ID
  --message-class CLASS       Personal, Informational (the default), Advertisement or Auto
  --priority PRIORITY         Low, Normal (the default) or High
  --delivery-report, --read-reply  ask for them
  --mm7-version SCHEMA        REL-6-MM7-1-4 (the default, MM7Version 6.8.0), REL-5-MM7-1-2 or
                              REL-5-MM7-1-0 (MM7Version 5.3.0)
Exit status: 0 sent whole, 1 a file that cannot go left out (named), 2 bad input (nothing written).
</source>
        <translation>用法: tmstool export 包 --mms 输出.mms [--to 号码]... [--subject 主题]
      tmstool export 包 --mime 输出.eml [--to 号码]... [--subject 主题]
--mms 为彩信网关写一个m-send-req PDU (MMS封装1.2); --mime 为MM7和电子邮件网关写一个MIME
multipart/related消息. SMIL部分在最前面, 并被改为标准形式: 颜色为#RRGGBB, 长度为像素或百分比,
时长以毫秒计, 只用MMS SMIL规范的内容. 文字以UTF-8发送; 每个部分按内容得到其内容类型,
一个Content-ID和一个Content-Location. 文档不显示的文件作为附件发送.
  --to 号码       一个收件人: 电话号码 (以 号码/TYPE=PLMN 发送) 或电子邮件地址
  --subject 主题  主题; 不给出时用彩信SMIL文档保存的标题

       tmstool export 包 --mm7 输出.xml [--vasp-id 标识] [--vas-id 标识] [--to 号码]... [MM7选项]...
--mm7 写一个内容提供商提交的MM7 SubmitReq (3GPP TS 23.140): SOAP 1.1信封, 然后是上面的MIME
消息, 一起放在一个text/xml类型的multipart/related中; 文件头给出HTTP请求的Content-Type.
收件人和发送者是电话号码, 短号码 (3到6位数字) 或电子邮件地址.
  --vasp-id 标识, --vas-id 标识   内容提供商及其业务
  --from 地址                     SenderAddress
  --cc 地址, --bcc 地址           更多收件人
  --service-code 代码, --linked-id 标识
  --message-class 类别            Personal, Informational (默认), Advertisement 或 Auto
  --priority 优先级               Low, Normal (默认) 或 High
  --delivery-report, --read-reply  要求送达报告和阅读回复
  --mm7-version 模式              REL-6-MM7-1-4 (默认, MM7Version 6.8.0), REL-5-MM7-1-2 或
                                  REL-5-MM7-1-0 (MM7Version 5.3.0)
退出码: 0 完整发送, 1 已写出但略去了无法发送的文件 (已列出), 2 输入有误 (什么都不写).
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
        <source>export: give exactly one of --mms OUT.mms, --mime OUT.eml and --mm7 OUT.xml</source>
        <translation>export: 只能给出 --mms 输出.mms, --mime 输出.eml 和 --mm7 输出.xml 之一</translation>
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
IN.tms may also be a received message (an MMS PDU or a MIME message), fitted as the package
its import would write.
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
输入也可以是收到的彩信 (MMS PDU或MIME邮件), 按导入后写成的包压缩.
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
A package&apos;s subject, the title its SMIL document keeps, comes first too.
</source>
        <translation>用法: tmstool list 包 [--json]
按顺序列出包中的文件: 字节数和文件名, 然后是内容的总计, 最后是手机所计的包本身的大小
(包括文件名和长度字段), 以字节和K (1024字节, 向上取整) 表示.
包也可以是收到的彩信 (MMS PDU或MIME邮件, 按内容判断): 先列出主题, 发送者和日期,
再列出导入后包中会有的文件, 以及那个包的大小.
  --json   输出一个JSON对象: {&quot;package&quot;, &quot;entries&quot;: [{&quot;name&quot;, &quot;size&quot;, &quot;offset&quot;}], &quot;total&quot;, &quot;packageBytes&quot;}
           收到的彩信另有 &quot;subject&quot;, &quot;from&quot; 和 &quot;date&quot;
包的主题 (其SMIL文档保存的标题) 也列在最前面.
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
    <message>
        <source>usage: tmstool import IN.mms|IN.eml|IN.xml OUT.tms
Reads a received message, a binary MMS PDU (m-retrieve-conf or m-send-req), a MIME
message (multipart/related or multipart/mixed) or an MM7 SubmitReq or DeliverReq, and
writes its parts as a package: the
SMIL document first, its references rewritten to the files&apos; names, then every other part.
Each file is named by its Content-Location, else its name, else its Content-ID, else by
its type, made a safe file name; texts are converted to GB18030, HTML texts kept as they
came in files named .html. The subject, the sender and the date are printed; the subject
is kept as the SMIL document&apos;s title (a message without a document gets the presentation
it is shown with stored for it). OUT.tms is replaced only once it is whole.
</source>
        <translation>用法: tmstool import 输入.mms|输入.eml|输入.xml 输出.tms
读取收到的彩信, 即二进制MMS PDU (m-retrieve-conf或m-send-req), MIME消息 (multipart/related
或multipart/mixed) 或MM7 SubmitReq或DeliverReq, 把其中的各部分写成一个包: SMIL文档在最前面,
其中的引用改为文件名, 然后是其他各部分. 每个文件按其Content-Location命名, 没有时按其名字,
再没有时按其Content-ID, 最后按其类型, 并改为安全的文件名; 文字转换为GB18030, HTML文字按原样
保存在以.html结尾的文件中. 主题, 发送者和日期会输出; 主题作为SMIL文档的标题保存 (没有文档的
彩信会存入显示它所用的演示).
输出.tms只在完整写好后才被替换.
</translation>
    </message>
    <message>
        <source>%1: a part is too large for a package</source>
        <translation>%1: 有一个部分太大, 无法存入包中</translation>
    </message>
    <message>
        <source>No SMIL document: a made presentation is packed first as smil.smil
</source>
        <translation>没有SMIL文档: 生成的演示作为smil.smil放在包的最前面
</translation>
    </message>
    <message>
        <source>Note: %1
</source>
        <translation>注意: %1
</translation>
    </message>
    <message>
        <source>usage: tmstool send PKG --mm7 URL --vasp-id ID --vas-id ID --to NUMBER... [MM7 OPTION]...
                        [--user NAME [--password-file FILE]]
       tmstool send PKG --mmsc URL [--proxy HOST:PORT] --to NUMBER...
Posts the message once: --mm7 as an MM7 SubmitReq (as export --mm7 writes it, with
SOAPAction: &quot;&quot;), printing the SubmitRsp&apos;s StatusCode, StatusText and MessageID; --mmsc as an
m-send-req (application/vnd.wap.mms-message), printing the m-send-conf&apos;s X-Mms-Response-Status
and Message-ID. The subject is --subject TEXT, else the title the message keeps.
  --user NAME           HTTP Basic authentication; the password is the first line of
                        --password-file FILE (which only its owner may read), else the
                        environment variable TMSTOOL_PASSWORD; never on the command line
  --cacert FILE         trust this authority for the gateway&apos;s certificate instead of the
                        system&apos;s; a certificate that fails is always refused
  --timeout SECONDS     how long the whole exchange may take (60)
MM7 options as for export --mm7 (tmstool export --help).
Exit status: 0 the gateway took the message (MM7 1000 or 1100, MM1 Ok), 1 it answered
otherwise or not as asked, 2 bad input, or the request never reached the gateway or no
answer came (name, connection, TLS, timeout); nothing is sent twice.
</source>
        <translation>用法: tmstool send 包 --mm7 网址 --vasp-id 标识 --vas-id 标识 --to 号码... [MM7选项]...
                        [--user 名字 [--password-file 文件]]
       tmstool send 包 --mmsc 网址 [--proxy 主机:端口] --to 号码...
只发送一次: --mm7 作为MM7 SubmitReq (与 export --mm7 写的相同, 带 SOAPAction: &quot;&quot;), 输出
SubmitRsp的StatusCode, StatusText和MessageID; --mmsc 作为m-send-req
(application/vnd.wap.mms-message), 输出m-send-conf的X-Mms-Response-Status和Message-ID.
主题为 --subject 文字, 不给出时用彩信保存的标题.
  --user 名字            HTTP Basic认证; 密码是 --password-file 文件 (只有其所有者可读) 的第一行,
                         否则取环境变量 TMSTOOL_PASSWORD; 绝不放在命令行上
  --cacert 文件          用这个证书机构而不是系统的来验证网关的证书; 验证失败的证书总是被拒绝
  --timeout 秒数         整个通信最多可用的时间 (60)
MM7选项与 export --mm7 相同 (tmstool export --help).
退出状态: 0 网关接受了彩信 (MM7 1000或1100, MM1 Ok), 1 网关给出其他回答或回答不符合要求,
2 输入有误, 或请求未到达网关或没有得到回答 (名称, 连接, TLS, 超时); 不会发送两次.
</translation>
    </message>
    <message>
        <source>%1 given twice</source>
        <translation>%1 给出了两次</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is no phone number, short code or e-mail address</source>
        <translation>%1: “%2”不是电话号码, 短号码或电子邮件地址</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is none of %3</source>
        <translation>%1: “%2”不是 %3 之一</translation>
    </message>
    <message>
        <source>--from given twice</source>
        <translation>--from 给出了两次</translation>
    </message>
    <message>
        <source>send: give exactly one of --mm7 URL and --mmsc URL</source>
        <translation>send: 只能给出 --mm7 网址 和 --mmsc 网址 之一</translation>
    </message>
    <message>
        <source>send: --to NUMBER is missing</source>
        <translation>send: 缺少 --to 号码</translation>
    </message>
    <message>
        <source>send: --mm7 needs --vasp-id ID and --vas-id ID</source>
        <translation>send: --mm7 需要 --vasp-id 标识 和 --vas-id 标识</translation>
    </message>
    <message>
        <source>send: --cc and --bcc go with --mm7 only</source>
        <translation>send: --cc 和 --bcc 只能与 --mm7 一起使用</translation>
    </message>
    <message>
        <source>--proxy: &quot;%1&quot; is no HOST:PORT</source>
        <translation>--proxy: “%1”不是 主机:端口</translation>
    </message>
    <message>
        <source>--timeout: give whole seconds from 1 to 3600</source>
        <translation>--timeout: 请给出1到3600之间的整秒数</translation>
    </message>
    <message>
        <source>send: --password-file goes with --user</source>
        <translation>send: --password-file 须与 --user 一起使用</translation>
    </message>
    <message>
        <source>%1: the name does not resolve (%2)</source>
        <translation>%1: 无法解析该名称 (%2)</translation>
    </message>
    <message>
        <source>%1: no connection (%2)</source>
        <translation>%1: 无法连接 (%2)</translation>
    </message>
    <message>
        <source>%1: TLS failed, the gateway&apos;s certificate was not accepted (%2)</source>
        <translation>%1: TLS失败, 网关的证书未被接受 (%2)</translation>
    </message>
    <message>
        <source>%1: no answer within %2 s; the message may have reached the gateway and is not sent again</source>
        <translation>%1: %2秒内没有回答; 彩信可能已到达网关, 不会再次发送</translation>
    </message>
    <message>
        <source>%1: the exchange failed (%2); the message is not sent again</source>
        <translation>%1: 通信失败 (%2); 彩信不会再次发送</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is no http or https URL</source>
        <translation>%1: “%2”不是http或https网址</translation>
    </message>
    <message>
        <source>%1: the URL holds user information; give --user, and the password in --password-file or TMSTOOL_PASSWORD</source>
        <translation>%1: 网址中含有用户信息; 请用 --user, 并把密码放在 --password-file 或 TMSTOOL_PASSWORD 中</translation>
    </message>
    <message>
        <source>send: --user needs a password: --password-file FILE or TMSTOOL_PASSWORD</source>
        <translation>send: --user 需要密码: --password-file 文件 或 TMSTOOL_PASSWORD</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1: 不是普通文件</translation>
    </message>
    <message>
        <source>%1: others than its owner may read it; chmod 600 it</source>
        <translation>%1: 所有者以外的人可以读取它; 请用 chmod 600</translation>
    </message>
    <message>
        <source>%1: holds no password</source>
        <translation>%1: 其中没有密码</translation>
    </message>
    <message>
        <source>cannot make a temporary folder: %1</source>
        <translation>无法建立临时文件夹: %1</translation>
    </message>
    <message>
        <source>tmstool: %1: the answer is larger than 1 MiB; it was not read
</source>
        <translation>tmstool: %1: 回答超过1 MiB, 未读取
</translation>
    </message>
    <message>
        <source>tmstool: %1: the answer (HTTP %2) is no SubmitRsp
</source>
        <translation>tmstool: %1: 回答 (HTTP %2) 不是SubmitRsp
</translation>
    </message>
    <message>
        <source>tmstool: %1: the answer (HTTP %2) is no m-send-conf
</source>
        <translation>tmstool: %1: 回答 (HTTP %2) 不是m-send-conf
</translation>
    </message>
    <message>
        <source>tmstool: %1: the gateway refused the request (HTTP %2): %3
</source>
        <translation>tmstool: %1: 网关拒绝了请求 (HTTP %2): %3
</translation>
    </message>
    <message>
        <source>usage: tmstool COMMAND [OPTION]... ARG...

commands:
  list PKG [--json]                  the entries of a package with their sizes
  pack OUT.tms FILE...               a package of the files, in that order
  unpack PKG DIR [--force]           the entries of a package into a folder
  check PKG [--budget SIZE]          whether the message would be taken by phones
  fit --budget SIZE IN.tms OUT.tms   the message under SIZE bytes, its pictures and clips
                                     re-encoded
  export PKG --mms OUT.mms|--mime OUT.eml [--to NUMBER]... [--subject TEXT]
                                     the message as a standard MMS or MIME message
  export PKG --mm7 OUT.xml [--vasp-id ID --vas-id ID --to NUMBER]...
                                     the message as an MM7 SubmitReq
  import IN.mms|IN.eml|IN.xml OUT.tms
                                     a received MMS PDU, MIME message or MM7 request as a package
  send PKG --mm7 URL|--mmsc URL --to NUMBER...
                                     the message to an MM7 gateway or an MMSC
  merge TEMPLATE.tms DATA.csv OUTDIR one message for every row of a table

&apos;tmstool COMMAND --help&apos; describes a command; &apos;tmstool --version&apos; gives the version.
</source>
        <translation>用法: tmstool 命令 [选项]... 参数...

命令:
  list 包 [--json]                   列出包中的文件及其大小
  pack 输出.tms 文件...              按给定顺序把文件存为一个包
  unpack 包 文件夹 [--force]         把包中的文件写入文件夹
  check 包 [--budget 大小]           检查手机能否接收这条彩信
  fit --budget 大小 输入.tms 输出.tms
                                     重新编码图片和视频音频, 使彩信不超过给定大小
  export 包 --mms 输出.mms|--mime 输出.eml [--to 号码]... [--subject 主题]
                                     把彩信导出为标准的MMS或MIME消息
  export 包 --mm7 输出.xml [--vasp-id 标识 --vas-id 标识 --to 号码]...
                                     把彩信导出为MM7 SubmitReq
  import 输入.mms|输入.eml|输入.xml 输出.tms
                                     把收到的MMS PDU, MIME消息或MM7请求存为一个包
  send 包 --mm7 网址|--mmsc 网址 --to 号码...
                                     把彩信发给MM7网关或彩信中心
  merge 模板.tms 数据.csv 输出文件夹 为表格的每一行生成一条彩信

&apos;tmstool 命令 --help&apos; 说明一个命令; &apos;tmstool --version&apos; 显示版本号.
</translation>
    </message>
    <message>
        <source>merge: %1 given twice</source>
        <translation>merge: %1 给了两次</translation>
    </message>
    <message>
        <source>merge: %1: %2 is no row number (rows count from 1)</source>
        <translation>merge: %1: %2 不是行号 (行号从1开始)</translation>
    </message>
    <message>
        <source>merge: give TEMPLATE.tms, DATA.csv and OUTDIR (tmstool merge --help)</source>
        <translation>merge: 需要 模板.tms, 数据.csv 和 输出文件夹 (tmstool merge --help)</translation>
    </message>
    <message>
        <source>merge: --name needs a column</source>
        <translation>merge: --name 需要一个列名</translation>
    </message>
    <message>
        <source>merge: --budget: %1 is no size (such as 300K, 1M or 307200)</source>
        <translation>merge: --budget: %1 不是大小 (如 300K, 1M 或 307200)</translation>
    </message>
    <message>
        <source>merge: give --row or --rows, not both</source>
        <translation>merge: 只能给出 --row 或 --rows 之一</translation>
    </message>
    <message>
        <source>merge: --rows %1: give FROM-TO, such as 1-5000</source>
        <translation>merge: --rows %1: 请给出 起-止, 如 1-5000</translation>
    </message>
    <message>
        <source>merge: --rows %1: the range is empty</source>
        <translation>merge: --rows %1: 范围为空</translation>
    </message>
    <message>
        <source>merge: --jobs %1: give a number of 1 or more</source>
        <translation>merge: --jobs %1: 请给出不小于1的数</translation>
    </message>
    <message>
        <source>merge: --quality %1: give a JPEG quality from 1 to 100</source>
        <translation>merge: --quality %1: 请给出1到100的JPEG质量</translation>
    </message>
    <message>
        <source>%1: --name %2: the table has no such column</source>
        <translation>%1: --name %2: 表格中没有这一列</translation>
    </message>
    <message>
        <source>tmstool: %1: row %2 (line %3): %4
</source>
        <translation>tmstool: %1: 第%2行 (第%3行文本): %4
</translation>
    </message>
    <message>
        <source>merge: %1 rows written, %2 failed
</source>
        <translation>merge: 已写出%1行, %2行失败
</translation>
    </message>
    <message>
        <source>%1 fields where the header names %2 columns</source>
        <translation>有%1个字段, 而表头有%2列</translation>
    </message>
    <message>
        <source>%1 names no column of the table (--keep-unknown keeps it as written)</source>
        <translation>%1 不指向表格中的任何列 (--keep-unknown 可保持原样)</translation>
    </message>
    <message>
        <source>column “%1”: %2</source>
        <translation>列“%1”: %2</translation>
    </message>
    <message>
        <source>%1 is the template or the table, which a merge never writes</source>
        <translation>%1 是模板或表格, 合并从不写入它们</translation>
    </message>
    <message>
        <source>%1 bytes after fitting, over the budget of %2 bytes</source>
        <translation>压缩后为%1字节, 超过了%2字节的限制</translation>
    </message>
    <message>
        <source>tmstool: %1: not UTF-8 throughout: read as GB18030
</source>
        <translation>tmstool: %1: 并非全部为UTF-8: 按GB18030读取
</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>tmstool: %1: no row %2: the table has %3 rows
</source>
        <translation>tmstool: %1: 没有第%2行: 表格只有%3行
</translation>
    </message>
    <message>
        <source>usage: tmstool merge TEMPLATE.tms DATA.csv OUTDIR [OPTION]...
Writes one message for every row of the table DATA.csv into OUTDIR, made from TEMPLATE.tms:
{{COLUMN}} in any text of the template and in its subject (the title its SMIL document keeps)
becomes the row&apos;s value of that column. A column named as a picture file of the template
(id2_img1.jpg) gives the path of a picture (relative to the table&apos;s folder) that replaces that
file, shrunk to its region as the editor shrinks it and stored as JPEG; an empty value keeps
the template&apos;s picture. A column named as a video or audio file of the template gives the path
of a clip that replaces that file, converted as tmstool fit converts clips: to 3GP (H.263 or
MPEG-4 video sized to its region, AMR-NB sound) or to AMR, for the content class of --budget
(Megapixel without it) and alone within it; the file keeps its name. A column &quot;to&quot; gives the
recipients (separated by &quot;,&quot; or &quot;;&quot;) of mms, eml and mm7 messages.
The table is CSV (RFC 4180) in UTF-8, with or without a byte-order mark, or GB18030; its first
row names the columns; rows are numbered from 1 after it.
  --format F      tms (a package, the default), mms (an m-send-req PDU), eml (MIME) or mm7 (an
                  MM7 SubmitReq)
  --vasp-id ID    mm7: the provider&apos;s ID
  --vas-id ID     mm7: the service&apos;s ID
  --name COLUMN   each file named by the row&apos;s value of COLUMN, made safe; a name taken by an
                  earlier row gets -2, -3, ...; without it, by the row&apos;s number
  --budget SIZE   each message fitted under SIZE bytes as a phone counts the package (300K)
  --row N         only row N, a preview
  --rows FROM-TO  only those rows, under the names a whole run gives them
  --keep-unknown  a placeholder that names no column stays as written, instead of failing
  --jobs N        rows made at once (all cores)
  --quality Q     the JPEG quality of the rows&apos; pictures, 1 to 100 (70)
Each file is written whole or not at all. A row that cannot be made is reported with its number
and the reason, and the other rows go on.
Exit status: 0 every row written, 1 some rows failed, 2 nothing could start.
</source>
        <translation>用法: tmstool merge 模板.tms 数据.csv 输出文件夹 [选项]...
按模板.tms为表格数据.csv的每一行在输出文件夹中写一条彩信: 模板任一文字中和主题 (其SMIL文档保存的标题)
中的{{列}}换成该行这一列的值. 以模板中图片文件命名的列 (id2_img1.jpg) 给出一张图片的路径 (相对于表格
所在的文件夹), 它替换该文件: 像编辑器那样缩小到其区域, 并存为JPEG; 值为空时保留模板的图片. 以模板中
视频或音频文件命名的列给出一个片段的路径, 它替换该文件, 像tmstool fit那样转换: 转为3GP (H.263或MPEG-4
视频, 按其区域缩放, AMR-NB声音) 或AMR, 按--budget的内容类别 (不给时为Megapixel) 并单独不超过该大小;
文件名不变. 列&quot;to&quot;给出mms, eml和mm7彩信的收件人 (以&quot;,&quot;或&quot;;&quot;分隔).
表格为CSV (RFC 4180), 编码为UTF-8 (有无字节顺序标记均可) 或GB18030; 第一行为列名; 其后各行从1起编号.
  --format F      tms (包, 默认), mms (m-send-req PDU), eml (MIME) 或 mm7 (MM7 SubmitReq)
  --vasp-id 标识  mm7: 内容提供商的标识
  --vas-id 标识   mm7: 业务的标识
  --name 列       每个文件以该行此列的值命名 (改为安全的文件名); 已被前面的行用过的名称加上
                  -2, -3, ...; 不给时以行号命名
  --budget 大小   每条彩信都压缩到不超过给定字节数 (按手机计算包的大小, 如300K)
  --row N         只写第N行, 用于预览
  --rows 起-止    只写这些行, 名称与整次运行时的相同
  --keep-unknown  不指向任何列的占位符保持原样, 而不是让该行失败
  --jobs N        同时生成的行数 (所有处理器核心)
  --quality Q     各行图片的JPEG质量, 1到100 (70)
每个文件要么完整写出, 要么完全不写. 无法生成的行连同行号和原因一起报告, 其他行继续.
退出码: 0 所有行都已写出, 1 有行失败, 2 无法开始.
</translation>
    </message>
    <message>
        <source>merge: --format %1: give tms, mms, eml or mm7</source>
        <translation>merge: --format %1: 请给出 tms, mms, eml 或 mm7</translation>
    </message>
    <message>
        <source>the template&apos;s document cannot be read</source>
        <translation>无法读取模板的文档</translation>
    </message>
    <message>
        <source>column “to”: &quot;%1&quot; is no phone number, short code or e-mail address</source>
        <translation>列“to”: &quot;%1&quot; 不是电话号码, 短号码或电子邮件地址</translation>
    </message>
    <message>
        <source>%1: %2 is an HTML text; placeholders are filled in plain texts only</source>
        <translation>%1: %2 是HTML文字; 占位符只在纯文字中替换</translation>
    </message>
</context>
</TS>
