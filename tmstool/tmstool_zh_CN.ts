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
</source>
        <translation>用法: tmstool export 包 --mms 输出.mms [--to 号码]... [--subject 主题]
      tmstool export 包 --mime 输出.eml [--to 号码]... [--subject 主题]
--mms 为彩信网关写一个m-send-req PDU (MMS封装1.2); --mime 为MM7和电子邮件网关写一个MIME
multipart/related消息. SMIL部分在最前面, 并被改为标准形式: 颜色为#RRGGBB, 长度为像素或百分比,
时长以毫秒计, 只用MMS SMIL规范的内容. 文字以UTF-8发送; 每个部分按内容得到其内容类型,
一个Content-ID和一个Content-Location.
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
        <source>usage: tmstool COMMAND [OPTION]... ARG...

commands:
  list PKG [--json]                  the entries of a package with their sizes
  pack OUT.tms FILE...               a package of the files, in that order
  unpack PKG DIR [--force]           the entries of a package into a folder
  check PKG [--budget SIZE]          whether the message would be taken by phones
  fit --budget SIZE IN.tms OUT.tms   the message under SIZE bytes, its pictures re-encoded
  export PKG --mms OUT.mms|--mime OUT.eml [--to NUMBER]... [--subject TEXT]
                                     the message as a standard MMS or MIME message
  export PKG --mm7 OUT.xml [--vasp-id ID --vas-id ID --to NUMBER]...
                                     the message as an MM7 SubmitReq
  import IN.mms|IN.eml|IN.xml OUT.tms
                                     a received MMS PDU, MIME message or MM7 request as a package
  send PKG --mm7 URL|--mmsc URL --to NUMBER...
                                     the message to an MM7 gateway or an MMSC

&apos;tmstool COMMAND --help&apos; describes a command; &apos;tmstool --version&apos; gives the version.
</source>
        <translation>用法: tmstool 命令 [选项]... 参数...

命令:
  list 包 [--json]                   列出包中的文件及其大小
  pack 输出.tms 文件...              按给定顺序把文件存为一个包
  unpack 包 文件夹 [--force]         把包中的文件写入文件夹
  check 包 [--budget 大小]           检查手机能否接收这条彩信
  fit --budget 大小 输入.tms 输出.tms
                                     重新编码图片, 使彩信不超过给定大小
  export 包 --mms 输出.mms|--mime 输出.eml [--to 号码]... [--subject 主题]
                                     把彩信导出为标准的MMS或MIME消息
  export 包 --mm7 输出.xml [--vasp-id 标识 --vas-id 标识 --to 号码]...
                                     把彩信导出为MM7 SubmitReq
  import 输入.mms|输入.eml|输入.xml 输出.tms
                                     把收到的MMS PDU, MIME消息或MM7请求存为一个包
  send 包 --mm7 网址|--mmsc 网址 --to 号码...
                                     把彩信发给MM7网关或彩信中心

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
        <source>usage: tmstool fit --budget SIZE IN.tms OUT.tms
Writes the message of IN.tms to OUT.tms no larger than SIZE bytes (300K, 300k, 1M: 1024
bytes a K; 307200) as a phone counts the package, by re-encoding its pictures: first each
down to the largest region it is shown in, then JPEG qualities from 85 down to 40 in steps,
the biggest saving first, and only then, when still over, smaller than its region (said in
the report). Proportions are kept; a JPEG comes out upright with no EXIF orientation. A PNG
is scaled and stays PNG; GIF and WBMP pictures, video and audio are left as they are. File
names and every other entry stay the same. Prints what was changed and the sizes.
OUT.tms is replaced only once it is whole. When SIZE cannot be reached it still gets the
smallest package the pictures allow, and the report names the biggest files left.
Exit status: 0 under SIZE, 1 written but still over SIZE, 2 bad input (nothing written).
</source>
        <translation>用法: tmstool fit --budget 大小 输入.tms 输出.tms
把输入.tms的彩信写入输出.tms, 按手机所计的包大小不超过给定字节数 (300K, 300k, 1M: 1K为1024
字节; 307200), 方法是重新编码其中的图片: 先把每张图片缩小到显示它的最大区域, 再把JPEG质量从85
逐步降到40, 节省最多的先做; 仍然超出时才缩小到区域以下 (报告中会说明). 图片保持比例; JPEG按EXIF
方向转正后写入, 不带方向标记. PNG缩小后仍为PNG; GIF和WBMP图片、视频和音频保持不变. 文件名和
其他文件都不变. 输出所做的改动和大小.
输出.tms只在完整写好后才被替换. 无法达到给定大小时仍写入图片所能达到的最小的包, 报告列出剩下
最大的文件.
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
        <source>No SMIL document: the message gets a made presentation
</source>
        <translation>没有SMIL文档: 为彩信生成演示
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
</context>
</TS>
