<?xml version="1.0" encoding="GBK"?>
<smil>
<head>
<layout>
<root-layout/>
</layout>
</head>
<body>
</body>
</smil>
