<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Pictures</name>
    <message>
        <source>%1: no such file</source>
        <translation>图片“%1”不存在</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>“%1”不是普通文件, 不能作为图片打开</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>the file cannot be opened</comment>
        <translation>无法打开图片“%1”: %2</translation>
    </message>
    <message>
        <source>%1: too large for a picture</source>
        <translation>图片“%1”太大,无法打开</translation>
    </message>
    <message>
        <source>%1: the picture is empty: %2x%3</source>
        <translation>图片“%1”没有内容: 尺寸为%2*%3</translation>
    </message>
    <message>
        <source>%1: too large: %2x%3 pixels</source>
        <translation>图片“%1”太大: %2*%3像素</translation>
    </message>
    <message>
        <source>%1: too large: out of memory</source>
        <translation>图片“%1”太大,内存不足</translation>
    </message>
    <message>
        <source>%1: not a picture that can be read</source>
        <translation>“%1”不是可以读取的图片</translation>
    </message>
    <message>
        <source>%1: cut short before the end of its picture data</source>
        <translation>图片“%1”不完整: 文件在图像数据结束前中断</translation>
    </message>
    <message>
        <source>%1: cannot be read as a picture: %2</source>
        <translation>无法读取图片“%1”: %2</translation>
    </message>
    <message>
        <source>%1: its region is %2x%3 pixels: no room for a picture</source>
        <translation>图片“%1”的区域为%2*%3像素, 放不下图片</translation>
    </message>
    <message>
        <source>%1: cannot be written as JPEG: %2</source>
        <translation>图片“%1”无法保存为JPEG: %2</translation>
    </message>
</context>
</TS>
