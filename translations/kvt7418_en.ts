<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>frmMain</name>
    <message>
        <source>KVT7418调试软件</source>
        <translation>KVT7418 Console</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 not supported</translation>
    </message>
    <message>
        <source>不支持1.5位</source>
        <translation>1.5 not supported</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the port first</translation>
    </message>
    <message>
        <source>通道选择</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>蓝色项都需要先选定通道</source>
        <translation>The items in blue need a channel selected first</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>需要配置的设备的站地址,0为广播地址</source>
        <translation>Station address of the module to set up; 0 is broadcast</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>PC端不支持43000 56000</source>
        <translation>The PC side does not support 43000 or 56000</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>PC端不支持1.5，可使用2.0停止位测试</source>
        <translation>The PC side does not support 1.5; test with 2.0 stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>偏移值</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>输入类型</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>错误输出值</source>
        <translation>Error output</translation>
    </message>
    <message>
        <source>设置值不应当在测量范围内的值</source>
        <translation>Choose a value outside the measuring range</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>实时温度</source>
        <translation>Live temperature</translation>
    </message>
    <message>
        <source>CH1读取</source>
        <translation>CH1</translation>
    </message>
    <message>
        <source>CH2读取</source>
        <translation>CH2</translation>
    </message>
    <message>
        <source>CH3读取</source>
        <translation>CH3</translation>
    </message>
    <message>
        <source>CH4读取</source>
        <translation>CH4</translation>
    </message>
    <message>
        <source>CH5读取</source>
        <translation>CH5</translation>
    </message>
    <message>
        <source>CH6读取</source>
        <translation>CH6</translation>
    </message>
    <message>
        <source>CH7读取</source>
        <translation>CH7</translation>
    </message>
    <message>
        <source>CH8读取</source>
        <translation>CH8</translation>
    </message>
    <message>
        <source>CH9读取</source>
        <translation>CH9</translation>
    </message>
    <message>
        <source>读取全部</source>
        <translation>Get all</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>硬件随机编号</source>
        <translation>Hardware ID</translation>
    </message>
    <message>
        <source>设备温度</source>
        <translation>Device temp.</translation>
    </message>
    <message>
        <source>热电偶的冷端温度</source>
        <translation>Cold-junction temperature of the thermocouples</translation>
    </message>
    <message>
        <source>CLR</source>
        <translation>CLR</translation>
    </message>
    <message>
        <source>偏移值总是发往广播地址 0: 线路上的每个模块都会写入</source>
        <translation>The offset always goes to broadcast address 0: every module on the line writes it</translation>
    </message>
</context>
<context>
    <name>frmSplash</name>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
</context>
<context>
    <name>kvt::BurnInReport</name>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>硬件 ID</source>
        <translation>Hardware ID</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>输入类型</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>样本数</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>故障数</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>漂移</source>
        <translation>Drift</translation>
    </message>
    <message>
        <source>报警次数</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>报警时长</source>
        <translation>Time in alarm</translation>
    </message>
    <message>
        <source>冷端</source>
        <translation>Cold junction</translation>
    </message>
    <message>
        <source>无法写入报告 %1: %2</source>
        <translation>Cannot write the report %1: %2</translation>
    </message>
    <message>
        <source>KVT7418 老化报告</source>
        <translation>KVT7418 burn-in report</translation>
    </message>
    <message>
        <source>第 %1 页, 共 %2 页</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>时长</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>站 %1: %2</source>
        <translation>Station %1: %2</translation>
    </message>
    <message>
        <source>温度以 °C 计。样本数: 有值的读数; 故障数: 带故障标记的读数。漂移: 运行最后一小时的平均值减去第一小时的平均值, 运行不足两小时时无。报警时长 (时:分:秒): 至少一个报警存在的时间。</source>
        <translation>Temperatures in °C. Samples: readings with a value; faults: readings with the fault mark. Drift: the mean of the run&apos;s last hour minus the mean of its first, none for a run shorter than two hours. Time in alarm (h:mm:ss): the time with at least one alarm standing.</translation>
    </message>
    <message>
        <source>站 %1 · 硬件 ID %2</source>
        <translation>Station %1 · hardware ID %2</translation>
    </message>
    <message>
        <source>周期 %1 · 无应答 %2 · 无应答报警 %3 · 无应答报警时长 %4</source>
        <translation>Cycles %1 · unanswered %2 · no-answer alarms %3 · time in no-answer alarm %4</translation>
    </message>
    <message>
        <source>无法生成 PDF</source>
        <translation>The PDF could not be made</translation>
    </message>
</context>
<context>
    <name>kvt::Certificate</name>
    <message>
        <source>合格</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>未用</source>
        <translation>unused</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>KVT7418 调试证书</source>
        <translation>KVT7418 commissioning certificate</translation>
    </message>
    <message>
        <source>结果: %1</source>
        <translation>Result: %1</translation>
    </message>
    <message>
        <source>硬件 ID</source>
        <translation>Hardware ID</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>控制台版本</source>
        <translation>Console version</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>输入类型</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>错误输出值</source>
        <translation>Error output</translation>
    </message>
    <message>
        <source>读数 (°C)</source>
        <translation>Readings (°C)</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>冷端</source>
        <translation>Cold junction</translation>
    </message>
    <message>
        <source>无法生成 PDF</source>
        <translation>The PDF could not be made</translation>
    </message>
</context>
<context>
    <name>kvt::CommandLine</name>
    <message>
        <source>KVT7418 温度变送模块调试软件</source>
        <translation>KVT7418 temperature transmitter console</translation>
    </message>
    <message>
        <source>设置保存在用户的配置文件中 (Linux: ~/.config/kvt7418-console.conf):
  [Config] Language=zh_CN 或 en: 界面语言, 下次启动时生效
  [Config] Zoom=百分比: 窗口缩放; 未设置时窗口放不下屏幕则自动缩小
  [Ports] COMn=设备路径: 串口号与设备的对应</source>
        <translation>Settings are kept in the user&apos;s settings file (Linux: ~/.config/kvt7418-console.conf):
  [Config] Language=zh_CN or en: the UI&apos;s language, from the next start
  [Config] Zoom=percent: the window&apos;s zoom; when unset, a window too large for the screen shrinks to fit
  [Ports] COMn=device path: which device a port number is</translation>
    </message>
    <message>
        <source>显示本帮助后退出</source>
        <translation>Shows this help and exits</translation>
    </message>
    <message>
        <source>显示版本后退出</source>
        <translation>Shows the version and exits</translation>
    </message>
</context>
<context>
    <name>kvt::CommissionLauncher</name>
    <message>
        <source>配置文件</source>
        <translation>Profiles</translation>
    </message>
    <message>
        <source>站地址扫描</source>
        <translation>Station scan</translation>
    </message>
    <message>
        <source>偏移向导</source>
        <translation>Offset wizard</translation>
    </message>
</context>
<context>
    <name>kvt::ConsoleProgram</name>
    <message>
        <source>主窗口</source>
        <translation>the main window</translation>
    </message>
</context>
<context>
    <name>kvt::DetectReport</name>
    <message>
        <source>开始检测: COM-%1, 波特率 = %2</source>
        <translation>Search: COM-%1, baud rate = %2</translation>
    </message>
    <message>
        <source>完成检测: COM-%1, 波特率 = %2, %3</source>
        <translation>Searched: COM-%1, baud rate = %2, %3</translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translation>answered</translation>
    </message>
    <message>
        <source>通讯超时</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>收到: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>串口列表中没有COM%1, 请重新启动本软件后再选择该串口</source>
        <translation>COM%1 is not in the port list; restart the console, then select that port</translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Search finished!</translation>
    </message>
    <message>
        <source>找到的模块站地址: %1 (已填入地址)</source>
        <translation>Station address of the module found: %1 (put into Station)</translation>
    </message>
</context>
<context>
    <name>kvt::FileChoice</name>
    <message>
        <source>配置文件 (*.json);;所有文件 (*)</source>
        <translation>Profiles (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf);;所有文件 (*)</source>
        <translation>PDF files (*.pdf);;All files (*)</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png);;PDF 文件 (*.pdf)</source>
        <translation>PNG images (*.png);;PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf);;CSV 文件 (*.csv)</source>
        <translation>PDF files (*.pdf);;CSV files (*.csv)</translation>
    </message>
    <message>
        <source>报警设置 (*.json);;所有文件 (*)</source>
        <translation>Alarm settings (*.json);;All files (*)</translation>
    </message>
</context>
<context>
    <name>kvt::JobWindow</name>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>模块无应答</source>
        <translation>The module did not answer</translation>
    </message>
    <message>
        <source>应答无效 (校验错误、其他站或长度不对)</source>
        <translation>Invalid answer (CRC error, another station or wrong length)</translation>
    </message>
    <message>
        <source>模块拒绝了请求 (异常应答)</source>
        <translation>The module refused the request (exception answer)</translation>
    </message>
    <message>
        <source>读回的值与写入的不同</source>
        <translation>The value read back differs from the value written</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>The port was lost</translation>
    </message>
    <message>
        <source>请求发送失败</source>
        <translation>The request could not be sent</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>重启后在新设置下找不到模块</source>
        <translation>After the restart the module did not answer at its new settings</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>串口未打开或正被使用 (自动查找、其他窗口)。请先在主窗口打开串口。</source>
        <translation>The port is closed or in use (search, another window). Open the port in the main window first.</translation>
    </message>
    <message>
        <source>文件中有模块不接受的值, 这些设置未发送</source>
        <translation>The file holds values the module does not take; those settings were not sent</translation>
    </message>
    <message>
        <source>主窗口的地址必须是模块的站地址 %1</source>
        <translation>Station in the main window must be the module&apos;s station %1</translation>
    </message>
    <message>
        <source>未确认, 没有写入任何内容</source>
        <translation>Not confirmed; nothing was written</translation>
    </message>
    <message>
        <source>线上不止一个模块应答, 没有写入任何内容</source>
        <translation>More than one module answers on the line; nothing was written</translation>
    </message>
    <message>
        <source>下一个站地址已有模块应答, 没有写入任何内容</source>
        <translation>A module answers at the next station already; nothing was written</translation>
    </message>
</context>
<context>
    <name>kvt::LiveViewLauncher</name>
    <message>
        <source>实时监视</source>
        <translation>Live view</translation>
    </message>
    <message>
        <source>实时监视</source>
        <comment>holder of a port</comment>
        <translation>the live view</translation>
    </message>
</context>
<context>
    <name>kvt::MonitorMenu</name>
    <message>
        <source>保存记录...</source>
        <translation>Save log...</translation>
    </message>
    <message>
        <source>显示时间</source>
        <translation>Show time</translation>
    </message>
    <message>
        <source>保存记录</source>
        <translation>Save log</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>记录无法保存到 %1: %2</source>
        <translation>The log could not be saved to %1: %2</translation>
    </message>
</context>
<context>
    <name>kvt::OffsetWizard</name>
    <message>
        <source>参考温度无效</source>
        <translation>The reference temperature is not a number</translation>
    </message>
    <message>
        <source>没有读数</source>
        <translation>No readings</translation>
    </message>
    <message>
        <source>读数为错误: 传感器损坏或输入开路</source>
        <translation>A reading is the fault mark: broken sensor or open input</translation>
    </message>
    <message>
        <source>模块现在的偏移值 %1 超出 %2</source>
        <translation>The module&apos;s present offset %1 is outside %2</translation>
    </message>
    <message>
        <source>需要的偏移值 %1 超出 %2: 请检查传感器、接线和参考温度计是否在同一槽中</source>
        <translation>The offset needed, %1, is outside %2: check the sensor, its wiring and that the reference thermometer is in the same bath</translation>
    </message>
</context>
<context>
    <name>kvt::PortCatalog</name>
    <message>
        <source>串口服务器拒绝连接</source>
        <translation>the serial device server refused the connection</translation>
    </message>
    <message>
        <source>无法连接串口服务器 (主机名无法解析、主机不可达或连接超时)</source>
        <translation>cannot reach the serial device server (unknown host name, host unreachable or connection timed out)</translation>
    </message>
    <message>
        <source>串口服务器地址无效 (应为 tcp://主机:端口 或 modbus-tcp://主机:端口)</source>
        <translation>not a valid server address (tcp://HOST:PORT or modbus-tcp://HOST:PORT)</translation>
    </message>
    <message>
        <source>只支持 tcp:// 和 modbus-tcp://</source>
        <translation>only tcp:// and modbus-tcp:// are supported</translation>
    </message>
    <message>
        <source>缺少主机名或 IP 地址</source>
        <translation>the host name or IP address is missing</translation>
    </message>
    <message>
        <source>主机名或 IP 地址无效 (IPv6 地址写在方括号内)</source>
        <translation>not a valid host name or IP address (an IPv6 address goes in brackets)</translation>
    </message>
    <message>
        <source>缺少端口号</source>
        <translation>the port number is missing</translation>
    </message>
    <message>
        <source>端口号应为 1~65535</source>
        <translation>the port number must be 1~65535</translation>
    </message>
    <message>
        <source>端口号之后不能有其他字符</source>
        <translation>nothing may follow the port number</translation>
    </message>
</context>
<context>
    <name>kvt::PortDriver</name>
    <message>
        <source>%1
端口地址无效: %2</source>
        <translation>%1
Invalid port address: %2</translation>
    </message>
    <message>
        <source>Modbus TCP 网关</source>
        <translation>Modbus TCP gateway</translation>
    </message>
    <message>
        <source>串口服务器 (TCP 透传)</source>
        <translation>Serial device server (raw TCP)</translation>
    </message>
    <message>
        <source>制造商: %1</source>
        <translation>Manufacturer: %1</translation>
    </message>
    <message>
        <source>序列号: %1</source>
        <translation>Serial number: %1</translation>
    </message>
</context>
<context>
    <name>kvt::PortRegistry</name>
    <message>
        <source>COM%1 正由%2使用</source>
        <translation>COM%1 is in use by %2</translation>
    </message>
</context>
<context>
    <name>kvt::SaveFile</name>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
</context>
<context>
    <name>kvt::SensorCheck</name>
    <message>
        <source>输入类型为 %1, 模板为 %2</source>
        <translation>input type %1, the template&apos;s is %2</translation>
    </message>
    <message>
        <source>输入类型 %1 不是模块的类型</source>
        <translation>input type %1 is not one of the module&apos;s</translation>
    </message>
    <message>
        <source>无读数</source>
        <translation>no reading</translation>
    </message>
    <message>
        <source>传感器损坏或输入开路 (读数为错误)</source>
        <translation>broken sensor or open input (the reading is the fault mark)</translation>
    </message>
    <message>
        <source>读数 %1 超出 %2 的合理范围 %3~%4</source>
        <translation>reading %1 outside the plausible span of %2, %3~%4</translation>
    </message>
    <message>
        <source>冷端读数 %1 超出合理范围 %2~%3</source>
        <translation>cold-junction reading %1 outside the plausible span %2~%3</translation>
    </message>
    <message>
        <source>读数波动 %1 (%2~%3), 超过 %4</source>
        <translation>readings spread %1 (%2~%3), more than %4</translation>
    </message>
</context>
<context>
    <name>kvt::WindowMenu</name>
    <message>
        <source>界面语言将在下次启动本软件时改变。</source>
        <translation>The console will be in English from its next start.</translation>
    </message>
    <message>
        <source>语言 (Language)</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>自动 (适合屏幕)</source>
        <translation>Automatic (fit the screen)</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>缩放将在下次启动本软件时生效。</source>
        <translation>The zoom takes effect at the console&apos;s next start.</translation>
    </message>
</context>
<context>
    <name>kvt::frmMain</name>
    <message>
        <source>刷新串口</source>
        <translation>Rescan ports</translation>
    </message>
    <message>
        <source>正在自动查找模块</source>
        <translation>A search for the module is running</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the port first</translation>
    </message>
    <message>
        <source>未发送: 已有 %1 个请求在等待发送</source>
        <translation>Not sent: %1 requests are already waiting</translation>
    </message>
    <message>
        <source>未请求的数据 (已丢弃): </source>
        <translation>Unrequested data (discarded): </translation>
    </message>
    <message>
        <source>无应答: 模块在 %1 ms 内没有有效应答 (收到了数据, 但都不是有效应答)</source>
        <translation>No answer: the module gave no valid answer within %1 ms (data came, but none of it a valid answer)</translation>
    </message>
    <message>
        <source>接收失败 (CRC 校验错误): </source>
        <translation>Receive failed (CRC error): </translation>
    </message>
    <message>
        <source>站地址不符: 请求 %1, 应答 %2, 已丢弃</source>
        <translation>Wrong station: request %1, answer %2, discarded</translation>
    </message>
    <message>
        <source>功能码不符: 请求 %1, 应答 %2, 已丢弃</source>
        <translation>Wrong function: request %1, answer %2, discarded</translation>
    </message>
    <message>
        <source>长度不符: 应为 %1 字节, 收到 %2 字节, 已丢弃</source>
        <translation>Wrong length: %1 bytes expected, %2 received, discarded</translation>
    </message>
    <message>
        <source>字节数不符: 应为 %1, 应答 %2, 已丢弃</source>
        <translation>Wrong byte count: %1 expected, answer %2, discarded</translation>
    </message>
    <message>
        <source>回显不符: 请求 %1, 应答 %2, 已丢弃</source>
        <translation>Wrong echo: request %1, answer %2, discarded</translation>
    </message>
    <message>
        <source>本软件不支持43000波特率</source>
        <translation>This program does not support 43000 baud</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The port is not open!</translation>
    </message>
    <message>
        <source>请先选择<byte value="xd"/>
</source>
        <translation>Make a selection first<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>串口不支持波特率 %1</source>
        <translation>the port does not support %1 baud</translation>
    </message>
    <message>
        <source>串口已被其他程序占用</source>
        <translation>the port is in use by another program</translation>
    </message>
    <message>
        <source>没有访问该串口的权限 (将用户加入 dialout 组后重新登录)</source>
        <translation>no permission to use the port (add the user to the dialout group, then log in again)</translation>
    </message>
    <message>
        <source>没有访问该串口的权限</source>
        <translation>no permission to use the port</translation>
    </message>
    <message>
        <source>串口设备不存在</source>
        <translation>the port&apos;s device does not exist</translation>
    </message>
    <message>
        <source>串口不支持所选的波特率、停止位或校验</source>
        <translation>the port does not support the chosen baud rate, stop bits or parity</translation>
    </message>
    <message>
        <source>串口无法打开</source>
        <translation>the port does not open</translation>
    </message>
    <message>
        <source>写超时</source>
        <translation>write timed out</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>port disconnected</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>write failed</translation>
    </message>
    <message>
        <source>KVT7418 调试软件 %1 %2</source>
        <translation>KVT7418 Console %1 %2</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>打开 %1 失败: %2</source>
        <translation>Opening %1 failed: %2</translation>
    </message>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>发送失败 (%1): </source>
        <translation>Send failed (%1): </translation>
    </message>
    <message>
        <source>接收溢出: 丢弃 %1 字节 (超出 %2 字节的接收缓冲区)</source>
        <translation>Receive overflow: %1 bytes dropped (beyond the receive buffer of %2 bytes)</translation>
    </message>
    <message>
        <source>无应答: 模块在 %1 ms 内没有应答</source>
        <translation>No answer: the module did not answer within %1 ms</translation>
    </message>
    <message>
        <source>串口 COM%1 已断开</source>
        <translation>Port COM%1 disconnected</translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>异常应答: 功能码 %1, 异常码 %2 (%3)</source>
        <translation>Exception answer: function %1, exception code %2 (%3)</translation>
    </message>
    <message>
        <source>正在连接 %1 ...</source>
        <translation>Connecting to %1 ...</translation>
    </message>
    <message>
        <source>已连接 %1</source>
        <translation>Connected to %1</translation>
    </message>
    <message>
        <source>未发送 (串口已关闭): %1</source>
        <translation>Not sent (port closed): %1</translation>
    </message>
</context>
<context>
    <name>kvt::frmOffsetWizard</name>
    <message>
        <source>偏移向导</source>
        <translation>Offset wizard</translation>
    </message>
    <message>
        <source>全部通道 (同一槽中)</source>
        <translation>All channels (in one bath)</translation>
    </message>
    <message>
        <source>例如 25.03</source>
        <translation>e.g. 25.03</translation>
    </message>
    <message>
        <source>参考温度计在同一槽中的读数, 摄氏度</source>
        <translation>The reading of the reference thermometer in the same bath, in °C</translation>
    </message>
    <message>
        <source>写入前和写入后各取多少次读数求平均</source>
        <translation>How many readings are averaged before and after the write</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>偏移值写到广播地址 0, 每个模块都会收到: 线上只能有这一个模块。</source>
        <translation>Offsets go to station 0, which every module hears: this one must be alone.</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>现在的偏移</source>
        <translation>Offset now</translation>
    </message>
    <message>
        <source>平均读数</source>
        <translation>Mean reading</translation>
    </message>
    <message>
        <source>新偏移</source>
        <translation>New offset</translation>
    </message>
    <message>
        <source>预计读数</source>
        <translation>Expected reading</translation>
    </message>
    <message>
        <source>读回</source>
        <translation>Read back</translation>
    </message>
    <message>
        <source>新读数</source>
        <translation>New reading</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>参考温度 (°C)</source>
        <translation>Reference (°C)</translation>
    </message>
    <message>
        <source>读数次数</source>
        <translation>Readings</translation>
    </message>
    <message>
        <source>待写入</source>
        <translation>to be written</translation>
    </message>
    <message>
        <source>不写入: %1</source>
        <translation>Not written: %1</translation>
    </message>
    <message>
        <source>读回的值不是写入的值</source>
        <translation>The value read back is not the one written</translation>
    </message>
    <message>
        <source>未确认</source>
        <translation>Not confirmed</translation>
    </message>
    <message>
        <source>通过: 与参考温度相差不超过 0.1 °C</source>
        <translation>Pass: within 0.1 °C of the reference</translation>
    </message>
    <message>
        <source>失败: 新读数与参考温度相差超过 0.1 °C</source>
        <translation>Fail: the new reading is more than 0.1 °C off the reference</translation>
    </message>
    <message>
        <source>失败: 新读数为错误</source>
        <translation>Fail: the new reading is an error</translation>
    </message>
    <message>
        <source>已写入, 未验证</source>
        <translation>Written, not verified</translation>
    </message>
    <message>
        <source>%1: %2 → %3
</source>
        <translation>%1: %2 → %3
</translation>
    </message>
    <message>
        <source>写入这些偏移值吗? 写入前先确认线上只有这一个模块。
%1</source>
        <translation>Write these offsets? The console first makes sure that this module is alone on the line.
%1</translation>
    </message>
    <message>
        <source>已写入并验证: %1 (新读数与参考温度相差不超过 0.1 °C)</source>
        <translation>Written and verified: %1 (the new readings are within 0.1 °C of the reference)</translation>
    </message>
    <message>
        <source>验证失败: %1</source>
        <translation>Verification failed: %1</translation>
    </message>
    <message>
        <source>; 已写入并验证: %1</source>
        <translation>; written and verified: %1</translation>
    </message>
    <message>
        <source>没有可以写入的偏移值, 什么也没有写入</source>
        <translation>No offset could be worked out; nothing was written</translation>
    </message>
    <message>
        <source>经 Modbus TCP 网关无法确认线上只有这一个模块 (网关不回传广播地址 0 的应答): 没有写入。请把模块直接接到串口。</source>
        <translation>Through a Modbus TCP gateway the console cannot tell whether this module is alone on the line (the gateway passes no answer to the broadcast address 0 back): nothing was written. Connect the module to a serial port directly.</translation>
    </message>
    <message>
        <source>模块没有应答广播地址 0, 无法确认线上只有它: 没有写入。</source>
        <translation>The module did not answer the broadcast address 0, so it cannot be told whether it is alone on the line: nothing was written.</translation>
    </message>
    <message>
        <source>另一个站应答了广播地址 0</source>
        <translation>another station answered the broadcast address 0</translation>
    </message>
    <message>
        <source>应答的 ID 不是这个模块的</source>
        <translation>an answer carried another module&apos;s ID</translation>
    </message>
    <message>
        <source>应答之外还收到了数据</source>
        <translation>more bytes came than the answers</translation>
    </message>
    <message>
        <source>广播地址 0 的应答相互冲突</source>
        <translation>the answers to the broadcast address 0 collided</translation>
    </message>
    <message>
        <source>线上不止这一个模块 (%1): 偏移值会写到每个模块, 没有写入。请只连接这一个模块。</source>
        <translation>This module is not alone on the line (%1): the offsets would reach every module, so nothing was written. Connect this module alone.</translation>
    </message>
    <message>
        <source>; 未写入: %1</source>
        <translation>; not written: %1</translation>
    </message>
    <message>
        <source>参考温度必须是数字, 例如 25.03</source>
        <translation>The reference must be a number, e.g. 25.03</translation>
    </message>
    <message>
        <source>偏移向导窗口正在使用串口</source>
        <translation>The offset wizard is using the port</translation>
    </message>
    <message>
        <source>正在读取...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>新的偏移值已算出</source>
        <translation>The new offsets are worked out</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>Not started</translation>
    </message>
</context>
<context>
    <name>kvt::frmProfile</name>
    <message>
        <source>配置文件</source>
        <translation>Profiles</translation>
    </message>
    <message>
        <source>当前模块 (主窗口地址中的站)</source>
        <translation>This module (the station in the main window&apos;s Station box)</translation>
    </message>
    <message>
        <source>保存到文件...</source>
        <translation>Save to file...</translation>
    </message>
    <message>
        <source>与文件比较...</source>
        <translation>Compare with file...</translation>
    </message>
    <message>
        <source>从文件恢复...</source>
        <translation>Restore from file...</translation>
    </message>
    <message>
        <source>也恢复站地址、波特率、停止位和校验 (之后模块重启)</source>
        <translation>Also restore station, baud rate, stop bits and parity (the module restarts)</translation>
    </message>
    <message>
        <source>调试报告...</source>
        <translation>Report...</translation>
    </message>
    <message>
        <source>下一个站地址:</source>
        <translation>Next station:</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>无法读取 %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>不是 JSON 文件 (%1)</source>
        <translation>not a JSON file (%1)</translation>
    </message>
    <message>
        <source>不是 KVT7418 配置文件</source>
        <translation>not a KVT7418 profile</translation>
    </message>
    <message>
        <source>由更新的版本写入 (格式版本 %1)</source>
        <translation>written by a newer version (format version %1)</translation>
    </message>
    <message>
        <source>字段 %1 的类型不对</source>
        <translation>field %1 has the wrong type</translation>
    </message>
    <message>
        <source>未知的设置 %1</source>
        <translation>unknown setting %1</translation>
    </message>
    <message>
        <source>设置 %1 的值无效</source>
        <translation>setting %1 has an invalid value</translation>
    </message>
    <message>
        <source>设置 %1 的值超出模块范围</source>
        <translation>setting %1 is outside the module&apos;s range</translation>
    </message>
    <message>
        <source>偏移值总是写到站地址 00 (广播): 线上的每个模块都会收到。继续吗?</source>
        <translation>Offsets are always written to station 00 (broadcast): every module on the line receives them. Go on?</translation>
    </message>
    <message>
        <source>写入串口设置后模块将重启, 然后按新设置查找它。继续吗?</source>
        <translation>After the serial settings are written the module restarts and is then looked for at its new settings. Go on?</translation>
    </message>
    <message>
        <source>已写入并确认: %1
</source>
        <translation>Written and confirmed: %1
</translation>
    </message>
    <message>
        <source>已发送但未确认: %1
</source>
        <translation>Sent but not confirmed: %1
</translation>
    </message>
    <message>
        <source>未写入: %1
</source>
        <translation>Not written: %1
</translation>
    </message>
    <message>
        <source>模块已重启, 在站地址 %1 应答。
</source>
        <translation>The module restarted and answers at station %1.
</translation>
    </message>
    <message>
        <source>保存配置文件</source>
        <translation>Save profile</translation>
    </message>
    <message>
        <source>配置文件窗口正在使用串口</source>
        <translation>The profile window is using the port</translation>
    </message>
    <message>
        <source>读取 %1 时: %2</source>
        <translation>Reading %1: %2</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>已保存站 %1 (ID %2) 的 %3 个设置到 %4</source>
        <translation>Saved the %3 settings of station %1 (ID %2) to %4</translation>
    </message>
    <message>
        <source>选择要比较的配置文件</source>
        <translation>Choose the profile to compare with</translation>
    </message>
    <message>
        <source>模块与配置文件一致</source>
        <translation>The module matches the profile</translation>
    </message>
    <message>
        <source>%1 个设置不同 (设置: 文件 / 模块):
</source>
        <translation>%1 settings differ (setting: file / module):
</translation>
    </message>
    <message>
        <source>选择要恢复的配置文件</source>
        <translation>Choose the profile to restore</translation>
    </message>
    <message>
        <source>调试报告 (CSV)</source>
        <translation>Commissioning report (CSV)</translation>
    </message>
    <message>
        <source>无法读取 %1: 不是普通文件</source>
        <translation>Cannot read %1: not a regular file</translation>
    </message>
    <message>
        <source>无法读取 %1: 文件大于 %2 kB, 不是配置文件</source>
        <translation>Cannot read %1: larger than %2 kB, not a profile</translation>
    </message>
    <message>
        <source>模块拒绝: %1 (异常码 %2)
</source>
        <translation>Refused by the module: %1 (exception %2)
</translation>
    </message>
    <message>
        <source>模块拒绝重启 (异常码 %1): 新的串口设置在模块下次重启后生效
</source>
        <translation>The module refused the restart (exception %1): the new serial settings apply at its next restart
</translation>
    </message>
    <message>
        <source>未发送: %1 = %2, 不是该设置的值
</source>
        <translation>Not sent: %1 = %2, not a value of this setting
</translation>
    </message>
    <message>
        <source>站地址 00 的应答 (以读回为准): %1 %2
</source>
        <translation>Answer at station 00 (the read-back decides): %1 %2
</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>未保存</source>
        <translation>Not saved</translation>
    </message>
    <message>
        <source>全部写入 (不先读取模块, 也写入相同的设置)</source>
        <translation>Write all (without reading the module first, also the settings it holds already)</translation>
    </message>
    <message>
        <source>批量调试</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>选择模板...</source>
        <translation>Template...</translation>
    </message>
    <message>
        <source>证书文件夹...</source>
        <translation>Certificates folder...</translation>
    </message>
    <message>
        <source>下一个模块</source>
        <translation>Next module</translation>
    </message>
    <message>
        <source>请先选择模板 (一个配置文件)</source>
        <translation>Choose a template (a profile) first</translation>
    </message>
    <message>
        <source>模板: %1; 未用通道: %2
报告: %3
证书: %4</source>
        <translation>Template: %1; unused channels: %2
Report: %3
Certificates: %4</translation>
    </message>
    <message>
        <source>unusedChannels 须为通道号 1~9 的列表, 每个通道一次</source>
        <translation>unusedChannels must be a list of channel numbers 1~9, each channel once</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>FAIL</translation>
    </message>
    <message>
        <source>未检查</source>
        <translation>not checked</translation>
    </message>
    <message>
        <source>硬件 ID %1 的模块已调试过 (站地址 %2, %3, 检查: %4)。仍然再调试它吗?</source>
        <translation>The module with hardware ID %1 has been commissioned already (station %2, %3, check: %4). Commission it again?</translation>
    </message>
    <message>
        <source>已相同, 未写入: %1 个设置
</source>
        <translation>Already the same, not written: %1 settings
</translation>
    </message>
    <message>
        <source>选择批量调试的模板</source>
        <translation>Choose the batch&apos;s template</translation>
    </message>
    <message>
        <source>%1 不是调试报告 (第一行不是报告的列名): 请选择报告或新文件</source>
        <translation>%1 is not a commissioning report (its first line is not a report&apos;s header): choose a report or a new file</translation>
    </message>
    <message>
        <source>证书文件夹</source>
        <translation>Certificates folder</translation>
    </message>
    <message>
        <source>正在调试...</source>
        <translation>Commissioning...</translation>
    </message>
    <message>
        <source>无法写入报告 %1: %2</source>
        <translation>Cannot write the report %1: %2</translation>
    </message>
    <message>
        <source>无法写入证书: %1</source>
        <translation>Cannot write the certificate: %1</translation>
    </message>
    <message>
        <source>冷端: %1
</source>
        <translation>Cold junction: %1
</translation>
    </message>
    <message>
        <source>请连接下一个模块, 然后按 &quot;下一个模块&quot;。</source>
        <translation>Connect the next module, then press &quot;Next module&quot;.</translation>
    </message>
    <message>
        <source>在站地址 %1 找到模块 (%2 波特)</source>
        <translation>Module found at station %1 (%2 baud)</translation>
    </message>
    <message>
        <source>, 硬件 ID %1
</source>
        <translation>, hardware ID %1
</translation>
    </message>
    <message>
        <source>站地址 %1, 硬件 ID %2</source>
        <translation>station %1, hardware ID %2</translation>
    </message>
    <message>
        <source>检查: 合格
</source>
        <translation>Check: PASS
</translation>
    </message>
    <message>
        <source>检查: 不合格
</source>
        <translation>Check: FAIL
</translation>
    </message>
    <message>
        <source>与模板不同: %1
</source>
        <translation>Differs from the template: %1
</translation>
    </message>
    <message>
        <source>合格: %1
</source>
        <translation>PASS: %1
</translation>
    </message>
    <message>
        <source>不合格: %1
</source>
        <translation>FAIL: %1
</translation>
    </message>
    <message>
        <source>找不到模块: 站地址 00 在出厂设置和模板的波特率下都没有应答。请检查接线, 或用 &quot;站地址扫描&quot; 查找。</source>
        <translation>No module found: station 00 did not answer at the factory settings or the template&apos;s rate. Check the wiring, or look with &quot;Station scan&quot;.</translation>
    </message>
    <message>
        <source>线上不止一个模块应答 (%1 波特): 一次只连接一个模块。没有写入任何内容。</source>
        <translation>More than one module answers on the line (%1 baud): connect one module at a time. Nothing was written.</translation>
    </message>
    <message>
        <source>站地址 %1 已有模块应答: 先断开它 (或改 &quot;下一个站地址&quot;)。没有写入任何内容。</source>
        <translation>A module answers at station %1 already: disconnect it first (or change &quot;Next station&quot;). Nothing was written.</translation>
    </message>
    <message>
        <source>未调试, 没有写入任何内容。</source>
        <translation>Not commissioned; nothing was written. </translation>
    </message>
    <message>
        <source>停止: %1</source>
        <translation>Stopped: %1</translation>
    </message>
    <message>
        <source>报告: 已写入 %1
</source>
        <translation>Report: written to %1
</translation>
    </message>
    <message>
        <source>证书: %1
</source>
        <translation>Certificate: %1
</translation>
    </message>
</context>
<context>
    <name>kvt::frmScan</name>
    <message>
        <source>站地址扫描</source>
        <translation>Station scan</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>开始扫描</source>
        <translation>Start scan</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>双击把站地址填入主窗口的地址</source>
        <translation>Double-click to put the station into the main window&apos;s Station box</translation>
    </message>
    <message>
        <source>从站</source>
        <translation>From station</translation>
    </message>
    <message>
        <source>到站</source>
        <translation>To station</translation>
    </message>
    <message>
        <source>超时余量</source>
        <translation>Time-out margin</translation>
    </message>
    <message>
        <source>起始站地址不能大于结束站地址</source>
        <translation>The first station cannot be above the last</translation>
    </message>
    <message>
        <source>正在扫描...</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>站地址扫描窗口正在使用串口</source>
        <translation>The station scan is using the port</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>找到 %1 个模块; 无应答 %2, 噪声 %3, 其他站的应答 %4</source>
        <translation>%1 modules found; no answer %2, noise %3, answers of other stations %4</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>每个站在请求和应答的传输时间之外再等待的时间。USB 转串口可能延迟 16 ms, 模块应答需要几十毫秒。自动: 串口 %1 ms; Modbus TCP 网关 %2 ms, 因为网关要等到自己的超时才回答该站没有模块。</source>
        <translation>How long each station is waited for beyond the request&apos;s and answer&apos;s transfer time. A USB adapter may hold bytes for 16 ms, and a module may take tens of ms to answer. Auto: %1 ms on a serial line; %2 ms through a Modbus TCP gateway, which answers that no module is at a station only after its own time-out.</translation>
    </message>
    <message>
        <source>也扫描波特率、校验和停止位</source>
        <translation>Also sweep baud rates, parities and stop bits</translation>
    </message>
    <message>
        <source>先用串口现在的设置, 再试模块的每种波特率、校验和停止位: 每种设置先问广播地址 0, 有应答才扫描各站。扫描结束后串口回到原来的设置。</source>
        <translation>The port&apos;s present settings first, then every baud rate, parity and stop bits of the module: each setting is first asked at the broadcast address 0, and the stations are scanned only where something answers. The port goes back to its own settings at the end.</translation>
    </message>
    <message>
        <source>找到第一个就停止</source>
        <translation>Stop at the first found</translation>
    </message>
    <message>
        <source>复制列表</source>
        <translation>Copy list</translation>
    </message>
    <message>
        <source>保存列表...</source>
        <translation>Save list...</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>寄存器中为 %1 (模块重启后生效)</source>
        <translation>Its registers hold %1 (applied when the module restarts)</translation>
    </message>
    <message>
        <source>保存扫描列表</source>
        <translation>Save the scan list</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>正在试 %1...</source>
        <translation>Trying %1...</translation>
    </message>
    <message>
        <source>试了 %1 种串口设置; </source>
        <translation>%1 serial settings tried; </translation>
    </message>
    <message>
        <source>经 Modbus TCP 网关: 串口设置由网关决定, 只扫描了站地址; </source>
        <translation>Through a Modbus TCP gateway: the gateway sets the serial settings, only the stations were scanned; </translation>
    </message>
    <message>
        <source>未开始: 串口未打开或正被使用</source>
        <translation>Not started: the port is not open or in use</translation>
    </message>
</context>
<context>
    <name>kvt::frmSplash</name>
    <message>
        <source>KVT7418 温度变送模块调试软件 Quorvane</source>
        <translation>KVT7418 temperature transmitter console Quorvane</translation>
    </message>
</context>
<context>
    <name>kvt::live::AlarmDialog</name>
    <message>
        <source>报警设置</source>
        <translation>Alarm settings</translation>
    </message>
    <message>
        <source>使用报警</source>
        <translation>Use alarms</translation>
    </message>
    <message>
        <source>高限 (°C)</source>
        <translation>High limit (°C)</translation>
    </message>
    <message>
        <source>低限 (°C)</source>
        <translation>Low limit (°C)</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>通道故障（断线）报警</source>
        <translation>Alarm for a channel fault (open input)</translation>
    </message>
    <message>
        <source>不报警</source>
        <translation>no alarm</translation>
    </message>
    <message>
        <source>回差 (°C)</source>
        <translation>Hysteresis (°C)</translation>
    </message>
    <message>
        <source>超限多久才报警</source>
        <translation>Beyond the limit for</translation>
    </message>
    <message>
        <source>连续几个周期无应答报警</source>
        <translation>No answer for cycles in a row</translation>
    </message>
    <message>
        <source>打开...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>另存为...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>打开报警设置</source>
        <translation>Open alarm settings</translation>
    </message>
    <message>
        <source>保存报警设置</source>
        <translation>Save alarm settings</translation>
    </message>
    <message>
        <source>未保存到文件</source>
        <translation>Not saved to a file</translation>
    </message>
    <message>
        <source>文件: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>无法打开文件 %1: %2</source>
        <translation>Cannot open the file %1: %2</translation>
    </message>
    <message>
        <source>文件 %1 太大，不是报警设置文件。</source>
        <translation>The file %1 is too large to be an alarm file.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>无法写入文件 %1: %2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>同默认</source>
        <translation>as the default</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>all</translation>
    </message>
    <message>
        <source>第 %1 行: %2</source>
        <translation>Row %1: %2</translation>
    </message>
    <message>
        <source>“%1” 不是数字</source>
        <translation>“%1” is not a number</translation>
    </message>
    <message>
        <source>站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>高限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>低限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>回差</source>
        <translation>Hysteresis</translation>
    </message>
    <message>
        <source>延时 (秒)</source>
        <translation>Delay (s)</translation>
    </message>
    <message>
        <source>故障报警</source>
        <translation>Fault alarm</translation>
    </message>
    <message>
        <source>无应答周期</source>
        <translation>No-answer cycles</translation>
    </message>
    <message>
        <source>每行改变部分站或通道的设置，后面的行优先。站: 例如 3 或 1,5,9-12；通道: 例如 CH5 或 CH1,CJ（CJ 为冷端）；留空为“全部”或“同默认”；高限或低限写“不报警”则关闭该限。</source>
        <translation>Each row changes the settings of some stations or channels; later rows win. Station: for example 3 or 1,5,9-12; channel: for example CH5 or CH1,CJ (CJ is the cold junction); empty means “all” or “as the default”; “no alarm” as a high or low limit switches it off.</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>部分站或通道的设置:</source>
        <translation>Settings for some stations or channels:</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>alarm</translation>
    </message>
    <message>
        <source>无应答周期应为 0~%1 的整数</source>
        <translation>the no-answer cycles should be a whole number 0 to %1</translation>
    </message>
</context>
<context>
    <name>kvt::live::LiveChart</name>
    <message>
        <source>温度 (°C)</source>
        <translation>Temperature (°C)</translation>
    </message>
    <message>
        <source>冷端</source>
        <translation>Cold junction</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>站%1 %2</source>
        <translation>S%1 %2</translation>
    </message>
    <message>
        <source>温度趋势</source>
        <translation>Temperature trend</translation>
    </message>
</context>
<context>
    <name>kvt::live::frmLive</name>
    <message>
        <source>尽快</source>
        <translation>As fast as possible</translation>
    </message>
    <message>
        <source>%1 毫秒</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 小时</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>选择串口</source>
        <translation>Choose a port</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Record to file</translation>
    </message>
    <message>
        <source>打开记录</source>
        <translation>Open recording</translation>
    </message>
    <message>
        <source>实时监视</source>
        <translation>Live view</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>读取冷端温度</source>
        <translation>Read the cold junction</translation>
    </message>
    <message>
        <source>跟随最新</source>
        <translation>Follow the latest</translation>
    </message>
    <message>
        <source>显示全部</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>开始记录...</source>
        <translation>Start recording...</translation>
    </message>
    <message>
        <source>打开记录...</source>
        <translation>Open recording...</translation>
    </message>
    <message>
        <source>间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>当前</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>错误次数</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>冷端</source>
        <translation>Cold junction</translation>
    </message>
    <message>
        <source>实时监视正在使用串口</source>
        <translation>The live view is using the port</translation>
    </message>
    <message>
        <source>主窗口正在使用串口（例如正在自动查找），请稍后再试。</source>
        <translation>The main window is using the port (a search, for example); try again later.</translation>
    </message>
    <message>
        <source>主窗口的站号“%1”不是 1 到 %2 之间的整数。</source>
        <translation>The main window&apos;s station “%1” is not a whole number from 1 to %2.</translation>
    </message>
    <message>
        <source>无法打开串口 COM%1。</source>
        <translation>Cannot open port COM%1.</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>已过时：超过两个读取间隔没有新值（%1）</source>
        <translation>Stale: no new value for more than two intervals (%1)</translation>
    </message>
    <message>
        <source>文件 %1</source>
        <translation>File %1</translation>
    </message>
    <message>
        <source>周期 %1</source>
        <translation>Cycles %1</translation>
    </message>
    <message>
        <source>%1 bps</source>
        <translation>%1 bps</translation>
    </message>
    <message>
        <source>站号 %1</source>
        <translation>Station %1</translation>
    </message>
    <message>
        <source>请求 %1</source>
        <translation>Requests %1</translation>
    </message>
    <message>
        <source>应答 %1</source>
        <translation>Answers %1</translation>
    </message>
    <message>
        <source>超时 %1</source>
        <translation>Time-outs %1</translation>
    </message>
    <message>
        <source>CRC错误 %1</source>
        <translation>CRC errors %1</translation>
    </message>
    <message>
        <source>异常 %1</source>
        <translation>Exceptions %1</translation>
    </message>
    <message>
        <source>不符 %1</source>
        <translation>Mismatches %1</translation>
    </message>
    <message>
        <source>往返 最小 %1 / 中位 %2 / P99 %3 毫秒</source>
        <translation>Turnaround min %1 / median %2 / p99 %3 ms</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>未开始</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>记录到 %1（%2 行）</source>
        <translation>Recording to %1 (%2 rows)</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>文件 %1 中没有可显示的记录。</source>
        <translation>The file %1 holds no rows to show.</translation>
    </message>
    <message>
        <source>文件 %1 中有 %2 行不是记录，已跳过。</source>
        <translation>%2 lines of the file %1 are not rows; skipped.</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>发送失败 %1</source>
        <translation>Send failures %1</translation>
    </message>
    <message>
        <source>请求发送失败，每 %1 秒重试</source>
        <translation>Requests cannot be sent; retrying every %1 s</translation>
    </message>
    <message>
        <source>导出图表</source>
        <translation>Export chart</translation>
    </message>
    <message>
        <source>导出图表...</source>
        <translation>Export chart...</translation>
    </message>
    <message>
        <source>把图表按当前显示保存为 PNG 图片或 PDF 文件</source>
        <translation>Save the chart as shown as a PNG image or a PDF file</translation>
    </message>
    <message>
        <source>图表只能导出为 PNG 或 PDF 文件，不能导出为“%1”。</source>
        <translation>The chart can be exported only as a PNG or PDF file, not as “%1”.</translation>
    </message>
    <message>
        <source>无法写入文件 %1。</source>
        <translation>Cannot write the file %1.</translation>
    </message>
    <message>
        <source>高限</source>
        <translation>high</translation>
    </message>
    <message>
        <source>低限</source>
        <translation>low</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>fault</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no-answer</translation>
    </message>
    <message>
        <source>站%1</source>
        <translation>Station %1</translation>
    </message>
    <message>
        <source>%1 %2报警</source>
        <translation>%1 %2 alarm</translation>
    </message>
    <message>
        <source>%1 %2报警解除</source>
        <translation>%1 %2 alarm cleared</translation>
    </message>
    <message>
        <source>窗口的站号列表为空时读取的站</source>
        <translation>The station read when the window&apos;s station list is empty</translation>
    </message>
    <message>
        <source>主窗口的地址</source>
        <translation>main window&apos;s</translation>
    </message>
    <message>
        <source>要读取的站号，如 1,5,9-12，依次轮流读取；留空时读取主窗口“地址”中的站</source>
        <translation>The stations to read in turn, such as 1,5,9-12; empty: the station in the main window&apos;s &quot;Address&quot;</translation>
    </message>
    <message>
        <source>扫描结果</source>
        <translation>Last scan</translation>
    </message>
    <message>
        <source>填入上次站地址扫描找到的模块</source>
        <translation>Fill in the modules the last station scan found</translation>
    </message>
    <message>
        <source>每天一个文件</source>
        <translation>A file a day</translation>
    </message>
    <message>
        <source>记录按日期分成多个文件（名称加上日期），打开时作为一次运行</source>
        <translation>The recording in a file for each day (named with its date); the files open as one run</translation>
    </message>
    <message>
        <source>报警设置...</source>
        <translation>Alarms...</translation>
    </message>
    <message>
        <source>桌面通知</source>
        <translation>Notify</translation>
    </message>
    <message>
        <source>报警时在桌面上显示通知（需要桌面的通知服务）</source>
        <translation>Show alarms as desktop notifications (needs the desktop&apos;s notification service)</translation>
    </message>
    <message>
        <source>例如：加热器打开</source>
        <translation>e.g. heater on</translation>
    </message>
    <message>
        <source>添加备注</source>
        <translation>Add note</translation>
    </message>
    <message>
        <source>老化报告...</source>
        <translation>Burn-in report...</translation>
    </message>
    <message>
        <source>把本次运行各站各通道的统计保存为 PDF 或 CSV 报告</source>
        <translation>Save the run&apos;s figures of every station and channel as a PDF or CSV report</translation>
    </message>
    <message>
        <source>备注</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>报警、备注和串口的断开与恢复</source>
        <translation>Alarms, notes, and the port lost and back</translation>
    </message>
    <message>
        <source>应答</source>
        <translation>Answers</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Time-outs</translation>
    </message>
    <message>
        <source>其他错误</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>最后应答</source>
        <translation>Last seen</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>在图中显示或隐藏各站的通道；点击表头切换整列或整行</source>
        <translation>Show or hide each station&apos;s channels in the chart; click a heading for its whole column or row</translation>
    </message>
    <message>
        <source>还没有扫描结果：请先在“站地址扫描”窗口中扫描线上的模块。</source>
        <translation>No scan yet: scan the line&apos;s modules in the &quot;Station scan&quot; window first.</translation>
    </message>
    <message>
        <source>站号“%1”: %2</source>
        <translation>Stations &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>开始读取 COM%1，站号 %2</source>
        <translation>Reading COM%1, stations %2</translation>
    </message>
    <message>
        <source>主窗口的地址是 0（广播地址）：线上的每个模块都会应答，读数无法分清是哪个模块的。</source>
        <translation>The main window&apos;s address is 0 (broadcast): every module on the line answers it, and no reading could be told apart. </translation>
    </message>
    <message>
        <source>要打开“站地址扫描”窗口找出线上的模块吗？扫描后可用“扫描结果”读取它们。</source>
        <translation>Open the &quot;Station scan&quot; window to find the modules on the line? After the scan, &quot;Last scan&quot; reads them.</translation>
    </message>
    <message>
        <source>请在主窗口填入模块的站号。</source>
        <translation>Enter the module&apos;s station in the main window.</translation>
    </message>
    <message>
        <source>串口 COM%1 已断开，读取已停止。这个串口是主窗口打开的：请在主窗口中重新打开它，再按“开始”。</source>
        <translation>Port COM%1 disconnected; reading stopped. The main window opened this port: open it there again, then press &quot;Start&quot;.</translation>
    </message>
    <message>
        <source>串口 COM%1 已断开，每 %2 秒查找一次</source>
        <translation>Port COM%1 disconnected; looking for it every %2 s</translation>
    </message>
    <message>
        <source>串口 COM%1 已恢复，继续读取</source>
        <translation>Port COM%1 is back; reading on</translation>
    </message>
    <message>
        <source>停止读取</source>
        <translation>Reading stopped</translation>
    </message>
    <message>
        <source>KVT7418 报警</source>
        <translation>KVT7418 alarm</translation>
    </message>
    <message>
        <source>备注: %1</source>
        <translation>Note: %1</translation>
    </message>
    <message>
        <source>站%1 %2</source>
        <translation>St%1 %2</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>报警中</source>
        <translation>In alarm</translation>
    </message>
    <message>
        <source>本次运行中报过警，已解除</source>
        <translation>An alarm in this run, cleared</translation>
    </message>
    <message>
        <source>无应答报警</source>
        <translation>No-answer alarm</translation>
    </message>
    <message>
        <source>无应答 %1 次</source>
        <translation>%1 unanswered</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>文件 %1 等 %2 个</source>
        <translation>File %1 and others, %2 in all</translation>
    </message>
    <message>
        <source>串口已断开，每 %1 秒查找一次</source>
        <translation>Port disconnected, looking for it every %1 s</translation>
    </message>
    <message>
        <source>站%1 ×%2</source>
        <translation>st%1 ×%2</translation>
    </message>
    <message>
        <source>各站都在应答</source>
        <translation>Every station answers</translation>
    </message>
    <message>
        <source>无应答: %1</source>
        <translation>Unanswered: %1</translation>
    </message>
    <message>
        <source>报警: 关</source>
        <translation>Alarms: off</translation>
    </message>
    <message>
        <source>没有报警设置</source>
        <translation>No alarm settings</translation>
    </message>
    <message>
        <source>高限 %1</source>
        <translation>high %1</translation>
    </message>
    <message>
        <source>低限 %1</source>
        <translation>low %1</translation>
    </message>
    <message>
        <source>报警: 开</source>
        <translation>Alarms: on</translation>
    </message>
    <message>
        <source>没有默认限值</source>
        <translation>No default limits</translation>
    </message>
    <message>
        <source>还没有可以报告的运行：请先按“开始”。</source>
        <translation>There is no run to report yet: press &quot;Start&quot; first.</translation>
    </message>
    <message>
        <source>老化报告</source>
        <translation>Burn-in report</translation>
    </message>
    <message>
        <source>老化报告已写入 %1</source>
        <translation>Burn-in report written to %1</translation>
    </message>
    <message>
        <source>打开记录 %1</source>
        <translation>Opened the recording %1</translation>
    </message>
    <message>
        <source>串口已恢复</source>
        <translation>Port back</translation>
    </message>
    <message>
        <source>两次读取之间的间隔；“尽快”：上一次读取一结束就开始下一次</source>
        <translation>Time between two readings; “As fast as possible”: the next reading starts as soon as the last one ends</translation>
    </message>
</context>
<context>
    <name>kvt::monitor</name>
    <message>
        <source>回差应为 0 或正数 (°C)</source>
        <translation>the hysteresis must be 0 or more (°C)</translation>
    </message>
    <message>
        <source>延时应为 0~%1 秒</source>
        <translation>the delay must be 0 to %1 seconds</translation>
    </message>
    <message>
        <source>低限 %1 应低于高限 %2</source>
        <translation>the low limit %1 must be below the high limit %2</translation>
    </message>
    <message>
        <source>每个覆盖设置应为对象 ({...})</source>
        <translation>each override must be an object ({...})</translation>
    </message>
    <message>
        <source>“%1” 不是通道 (CH1~CH9 或 CJ)</source>
        <translation>“%1” is not a channel (CH1 to CH9 or CJ)</translation>
    </message>
    <message>
        <source>无应答是整个站的报警, 应写在不带 channels 的覆盖设置中</source>
        <translation>no answer is an alarm of the whole station: give it in an override without channels</translation>
    </message>
    <message>
        <source>站 %1 %2: 低限 %3 应低于高限 %4</source>
        <translation>station %1 %2: the low limit %3 must be below the high limit %4</translation>
    </message>
    <message>
        <source>报警设置文件</source>
        <translation>an alarm file</translation>
    </message>
    <message>
        <source>第 %1 行第 %2 列</source>
        <translation>line %1, column %2</translation>
    </message>
    <message>
        <source>不是 JSON 文件: %1, %2</source>
        <translation>not a JSON file: %1, %2</translation>
    </message>
    <message>
        <source>不是%1 (应有 &quot;format&quot;: &quot;%2&quot;)</source>
        <translation>not %1 (it would have &quot;format&quot;: &quot;%2&quot;)</translation>
    </message>
    <message>
        <source>version: %1 不是%2的格式版本 (本程序读 %3)</source>
        <translation>version: %1 is not a version of %2 that this program reads (it reads %3)</translation>
    </message>
    <message>
        <source>%1: 未知的字段</source>
        <translation>%1: unknown field</translation>
    </message>
    <message>
        <source>%1: 缺少此项</source>
        <translation>%1: missing</translation>
    </message>
    <message>
        <source>%1: 应为 %2</source>
        <translation>%1: must be %2</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>应为 %1~%2 之间的整数</source>
        <translation>must be a whole number from %1 to %2</translation>
    </message>
    <message>
        <source>文字 (&quot;...&quot;)</source>
        <translation>a text (&quot;...&quot;)</translation>
    </message>
    <message>
        <source>数字或文字</source>
        <translation>a number or a text</translation>
    </message>
    <message>
        <source>true 或 false</source>
        <translation>true or false</translation>
    </message>
    <message>
        <source>对象 ({...})</source>
        <translation>an object ({...})</translation>
    </message>
    <message>
        <source>列表 ([...])</source>
        <translation>a list ([...])</translation>
    </message>
    <message>
        <source>应为 %1 之一</source>
        <translation>must be one of %1</translation>
    </message>
    <message>
        <source>每条线路应为对象 ({...})</source>
        <translation>each line must be an object ({...})</translation>
    </message>
    <message>
        <source>应为 COMn、设备路径、tcp://主机:端口 或 modbus-tcp://主机:端口</source>
        <translation>must be COMn, a device path, tcp://HOST:PORT or modbus-tcp://HOST:PORT</translation>
    </message>
    <message>
        <source>周期应为 0~%1 秒 (0: 线路允许的最快速度)</source>
        <translation>the interval must be 0 to %1 seconds (0: as fast as the line allows)</translation>
    </message>
    <message>
        <source>采集配置文件</source>
        <translation>a plant configuration of the logger</translation>
    </message>
    <message>
        <source>至少需要一条线路</source>
        <translation>at least one line is needed</translation>
    </message>
    <message>
        <source>与 %1 是同一个端口</source>
        <translation>the same port as %1</translation>
    </message>
    <message>
        <source>没有站地址 (例如 1,5,9-12)</source>
        <translation>no station (for example 1,5,9-12)</translation>
    </message>
    <message>
        <source>逗号之间缺少站地址 (例如 1,5,9-12)</source>
        <translation>a station is missing between commas (for example 1,5,9-12)</translation>
    </message>
    <message>
        <source>“%1” 不是站地址或范围 (例如 1,5,9-12)</source>
        <translation>“%1” is not a station or a range (for example 1,5,9-12)</translation>
    </message>
    <message>
        <source>站地址 %1 不在模块的范围 %2~%3 内</source>
        <translation>station %1 is outside the module&apos;s range %2~%3</translation>
    </message>
    <message>
        <source>范围 %1 应从小到大写 (例如 9-12)</source>
        <translation>the range %1 must go upwards (for example 9-12)</translation>
    </message>
    <message>
        <source>无法在 %1 上提供指标: %2</source>
        <translation>Cannot serve the metrics on %1: %2</translation>
    </message>
    <message>
        <source>无法创建记录文件 %1: %2</source>
        <translation>Cannot create the recording file %1: %2</translation>
    </message>
    <message>
        <source>写入记录文件 %1 失败: %2。记录已停止。</source>
        <translation>Writing the recording file %1 failed: %2. Recording stopped.</translation>
    </message>
    <message>
        <source>记录文件 %1 已被删除或移走。记录已停止。</source>
        <translation>The recording file %1 was deleted or moved. Recording stopped.</translation>
    </message>
    <message>
        <source>无法打开记录文件 %1: %2</source>
        <translation>Cannot open the recording file %1: %2</translation>
    </message>
    <message>
        <source>没有记录文件 %1</source>
        <translation>No recording %1</translation>
    </message>
    <message>
        <source>无法读取记录文件 %1: %2</source>
        <translation>Cannot read the recording file %1: %2</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>time</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>station</translation>
    </message>
    <message>
        <source>冷端 (°C)</source>
        <translation>CJ (°C)</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>status</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>channel</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>alarm</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>event</translation>
    </message>
    <message>
        <source>值 (°C)</source>
        <translation>value (°C)</translation>
    </message>
</context>
<context>
    <name>protocol</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>slave device failure</translation>
    </message>
    <message>
        <source>确认（请求已接受，处理需要较长时间）</source>
        <translation>acknowledge (request accepted, it takes a while)</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>slave device busy</translation>
    </message>
    <message>
        <source>存储奇偶性差错</source>
        <translation>memory parity error</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
    <message>
        <source>实时温度</source>
        <translation>Live temperature</translation>
    </message>
    <message>
        <source>设备温度</source>
        <translation>Device temp.</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>输入类型</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>偏移值</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>错误输出值</source>
        <translation>Error output</translation>
    </message>
    <message>
        <source>重启模块</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>新站地址必须是 0~65535 之间的整数</source>
        <translation>The new station address must be a whole number from 0 to 65535</translation>
    </message>
    <message>
        <source>请先选择%1</source>
        <translation>Select the %1 first</translation>
    </message>
    <message>
        <source>站地址必须是整数 (模块地址 1~254, 0 为广播地址)</source>
        <translation>The station address must be a whole number (module addresses 1 to 254, 0 is broadcast)</translation>
    </message>
    <message>
        <source>请先选择通道</source>
        <translation>Select the channel first</translation>
    </message>
    <message>
        <source>网关路径不可用: 该站没有模块</source>
        <translation>gateway path unavailable: no module at that station</translation>
    </message>
    <message>
        <source>网关目标设备响应失败: 该站没有模块</source>
        <translation>gateway target device failed to respond: no module at that station</translation>
    </message>
    <message>
        <source>%1必须是 %2 之间的数字</source>
        <translation>The %1 must be a number within %2</translation>
    </message>
</context>
</TS>
