<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AboutDlg</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>软件版本信息：</source>
        <translation>Software Version:</translation>
    </message>
    <message>
        <source>设备版本信息：</source>
        <translation>Device Version:</translation>
    </message>
    <message>
        <source>设备版本信息：获取设备版本失败</source>
        <translation>Device Version:Get Device Version Failed</translation>
    </message>
</context>
<context>
    <name>AboutDlgClass</name>
    <message>
        <source>AboutDlg</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppData</name>
    <message>
        <source>当前PC软件版本不匹配</source>
        <translation>The current PC software version does not match</translation>
    </message>
    <message>
        <source>数据错误</source>
        <translation>Data errors</translation>
    </message>
    <message>
        <source>数据校验失败</source>
        <translation>Data validation failed</translation>
    </message>
    <message>
        <source>不允许的操作</source>
        <translation>Operations not allowed</translation>
    </message>
    <message>
        <source>参数超出范围</source>
        <translation>The parameter is out of range</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source>设备被占用</source>
        <translation>The device is occupied</translation>
    </message>
    <message>
        <source>设备未连接到电脑！</source>
        <translation>The device is not connected to the computer!</translation>
    </message>
    <message>
        <source>该型号不可使用！</source>
        <translation>This model is not available!</translation>
    </message>
    <message>
        <source>数据已加密！</source>
        <translation>Data encrypted!</translation>
    </message>
    <message>
        <source>AUX</source>
        <translation>AUX</translation>
    </message>
    <message>
        <source>BT</source>
        <translation>BT</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>Hi Level</translation>
    </message>
    <message>
        <source>OPT</source>
        <translation>OPT</translation>
    </message>
    <message>
        <source>同轴</source>
        <translation>COAX</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>前左全频</source>
        <translation>FL-Full</translation>
    </message>
    <message>
        <source>前左高频</source>
        <translation>FL-Tweeter</translation>
    </message>
    <message>
        <source>前左中频</source>
        <translation>FL-Midrange</translation>
    </message>
    <message>
        <source>前左低频</source>
        <translation>FL-Woofer</translation>
    </message>
    <message>
        <source>前左中高频</source>
        <translation>FL-M&amp;&amp;T</translation>
    </message>
    <message>
        <source>前左中低频</source>
        <translation>FL-M&amp;&amp;WF</translation>
    </message>
    <message>
        <source>前右全频</source>
        <translation>FR-Full</translation>
    </message>
    <message>
        <source>前右高频</source>
        <translation>FR-Tweeter</translation>
    </message>
    <message>
        <source>前右中频</source>
        <translation>FR-Midrange</translation>
    </message>
    <message>
        <source>前右低频</source>
        <translation>FR-Woofer</translation>
    </message>
    <message>
        <source>前右中高频</source>
        <translation>FR-M&amp;&amp;T</translation>
    </message>
    <message>
        <source>前右中低频</source>
        <translation>FR-M&amp;&amp;WF</translation>
    </message>
    <message>
        <source>后左全频</source>
        <translation>RL-Full</translation>
    </message>
    <message>
        <source>后左高频</source>
        <translation>RL-Tweeter</translation>
    </message>
    <message>
        <source>后左中频</source>
        <translation>RL-Midrange</translation>
    </message>
    <message>
        <source>后左低频</source>
        <translation>RL-Woofer</translation>
    </message>
    <message>
        <source>后左中高频</source>
        <translation>RL-M&amp;&amp;T</translation>
    </message>
    <message>
        <source>后左中低频</source>
        <translation>RL-M&amp;&amp;WF</translation>
    </message>
    <message>
        <source>左超低频</source>
        <translation>L-Subwoofer</translation>
    </message>
    <message>
        <source>后右全频</source>
        <translation>RR-Full</translation>
    </message>
    <message>
        <source>后右高频</source>
        <translation>RR-Tweeter</translation>
    </message>
    <message>
        <source>后右中频</source>
        <translation>RR-Midrange</translation>
    </message>
    <message>
        <source>后右低频</source>
        <translation>RR-Woofer</translation>
    </message>
    <message>
        <source>后右中高频</source>
        <translation>RR-M&amp;&amp;T</translation>
    </message>
    <message>
        <source>后右中低频</source>
        <translation>RR-M&amp;&amp;WF</translation>
    </message>
    <message>
        <source>右超低频</source>
        <translation>R-Subwoofer</translation>
    </message>
    <message>
        <source>中置全频</source>
        <translation>C-Full</translation>
    </message>
    <message>
        <source>中置高频</source>
        <translation>C-Tweeter</translation>
    </message>
    <message>
        <source>中置低频</source>
        <translation>C-Woofer</translation>
    </message>
    <message>
        <source>后中置高频</source>
        <translation>RC-Treble</translation>
    </message>
    <message>
        <source>后中置中频</source>
        <translation>RC-Midrange</translation>
    </message>
    <message>
        <source>超低频</source>
        <translation>Subwoofer</translation>
    </message>
    <message>
        <source>左环绕</source>
        <translation>L-Surr</translation>
    </message>
    <message>
        <source>右环绕</source>
        <translation>R-Surr</translation>
    </message>
    <message>
        <source>空</source>
        <translation>Null</translation>
    </message>
</context>
<context>
    <name>BootDefaultSourceDlg</name>
    <message>
        <source>开机默认音源</source>
        <translation>Boot Default Source</translation>
    </message>
</context>
<context>
    <name>BootDefaultSourceDlgClass</name>
    <message>
        <source>BootDefaultSourceDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开机默认音源</source>
        <translation>Boot Default Source</translation>
    </message>
    <message>
        <source>AUX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>Hi Level</translation>
    </message>
    <message>
        <source>OPT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同轴</source>
        <translation>COAX</translation>
    </message>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OFF</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CarHornWidgetClass</name>
    <message>
        <source>CarHornWidget</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChannelFrame</name>
    <message>
        <source>空</source>
        <translation>Null</translation>
    </message>
    <message>
        <source>高频</source>
        <translation>Tweeter</translation>
    </message>
    <message>
        <source>中频</source>
        <translation>Midrange</translation>
    </message>
    <message>
        <source>低频</source>
        <translation>Woofer</translation>
    </message>
    <message>
        <source>中高频</source>
        <translation>Midrange Tweeter</translation>
    </message>
    <message>
        <source>中低频</source>
        <translation>Midrange Woofer</translation>
    </message>
    <message>
        <source>全频</source>
        <translation>Full</translation>
    </message>
    <message>
        <source>前中置高频</source>
        <translation>FC-Treble</translation>
    </message>
    <message>
        <source>前中置中频</source>
        <translation>FC-Midrange</translation>
    </message>
    <message>
        <source>后中置高频</source>
        <translation>RC-Treble</translation>
    </message>
    <message>
        <source>后中置中频</source>
        <translation>RC-Midrange</translation>
    </message>
    <message>
        <source>左超低频</source>
        <translation>L-Subwoofer</translation>
    </message>
    <message>
        <source>右超低频</source>
        <translation>R-Subwoofer</translation>
    </message>
    <message>
        <source>超低频</source>
        <translation>Subwoofer</translation>
    </message>
    <message>
        <source>左环绕</source>
        <translation>L-Surr</translation>
    </message>
    <message>
        <source>右环绕</source>
        <translation>R-Surr</translation>
    </message>
    <message>
        <source>ChannelFrame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>前置</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>后置</source>
        <translation>Rear</translation>
    </message>
    <message>
        <source>中置</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>超低</source>
        <translation>Subwoofer</translation>
    </message>
    <message>
        <source>环绕</source>
        <translation>Surround</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
</context>
<context>
    <name>DelayChildWidget</name>
    <message>
        <source>CH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>毫秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>厘米</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>英寸</source>
        <translation>inch</translation>
    </message>
    <message>
        <source>X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DelayDlg</name>
    <message>
        <source>DelayDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
</context>
<context>
    <name>DevSceneDlg</name>
    <message>
        <source>加载</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>加载机器预置场景</source>
        <translation>Load Machine Preset</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为机器预置场景</source>
        <translation>Save Machine Preset</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>当前场景</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>未连接到设备！</source>
        <translation>Device not connected!</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error Msg</translation>
    </message>
</context>
<context>
    <name>DevSceneDlgClass</name>
    <message>
        <source>DevSceneDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>机器场景(鼠标右键弹出菜单)</source>
        <translation>Machine mode storage(Right-click Menu)</translation>
    </message>
    <message>
        <source>场景</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>场景名称</source>
        <translation>Model Name</translation>
    </message>
</context>
<context>
    <name>EnterJmValue</name>
    <message>
        <source>EnterJmValue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>清除数据</source>
        <translation>Clear Data</translation>
    </message>
    <message>
        <source>解密</source>
        <translation>Decryption</translation>
    </message>
    <message>
        <source>加密</source>
        <translation>Encryption</translation>
    </message>
    <message>
        <source>请输入六位字符</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>密码错误</source>
        <translation>Wrong Password</translation>
    </message>
    <message>
        <source>加密失败</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FactorySettingDlg</name>
    <message>
        <source>恢复出厂设置</source>
        <translation>Reset Factory</translation>
    </message>
</context>
<context>
    <name>FactorySettingDlgClass</name>
    <message>
        <source>FactorySettingDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否确认恢复出厂设置！</source>
        <translation>Confirm Restore Factory Settings!</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>InputVolDlg</name>
    <message>
        <source>输入音量</source>
        <translation>Input Vol</translation>
    </message>
</context>
<context>
    <name>InputVolDlgClass</name>
    <message>
        <source>InputVolDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>光纤/同轴音量</source>
        <translation>OPT/COAX_Vol</translation>
    </message>
    <message>
        <source>USB音量</source>
        <translation>USB_Vol</translation>
    </message>
    <message>
        <source>BT音量</source>
        <translation>BT_Vol</translation>
    </message>
</context>
<context>
    <name>JMScreenDlg</name>
    <message>
        <source>JMScreenDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据已加密</source>
        <translation>Data encrypted</translation>
    </message>
</context>
<context>
    <name>LinkProcessDlg</name>
    <message>
        <source>正在加载设备场景</source>
        <translation>Loading Device scene</translation>
    </message>
    <message>
        <source>正在加载电脑场景文件</source>
        <translation>Loading machine scene file</translation>
    </message>
    <message>
        <source>正在保存当前场景到电脑</source>
        <translation>Saving current scene to local</translation>
    </message>
    <message>
        <source>正在向设备写入场景数据</source>
        <translation>Writing scene file to device</translation>
    </message>
    <message>
        <source>正在保存整机场景</source>
        <translation>Saving machine scene file</translation>
    </message>
    <message>
        <source>正在恢复出厂设置</source>
        <translation>Restoring factory settings</translation>
    </message>
    <message>
        <source>正在从设备读取场景数据</source>
        <translation>Loading device data</translation>
    </message>
</context>
<context>
    <name>LinkProcessDlgClass</name>
    <message>
        <source>LinkProcessDlg</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>正在连接设备，请稍侯。</source>
        <translation>Waiting for loading device data.</translation>
    </message>
</context>
<context>
    <name>MatrixChildCtrlWidgetClass</name>
    <message>
        <source>MatrixChildCtrlWidget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
</context>
<context>
    <name>MatrixSettingDlg</name>
    <message>
        <source>混音</source>
        <translation>Mixer</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>Hi Level</translation>
    </message>
    <message>
        <source>输出通道</source>
        <translation>Out</translation>
    </message>
</context>
<context>
    <name>MatrixSettingDlgClass</name>
    <message>
        <source>MatrixSettingDlg</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModelSelectDlg</name>
    <message>
        <source>型号选择</source>
        <translation>Model Selection</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error Prompt</translation>
    </message>
</context>
<context>
    <name>ModelSelectDlgClass</name>
    <message>
        <source>ModelSelectDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVA400</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVA440</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB440</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB460</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVXS960E</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB740</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB760</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB780</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB940</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB960</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB980</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVC460</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MyLineEdit</name>
    <message>
        <source>密码错误</source>
        <translation>Wrong Password</translation>
    </message>
</context>
<context>
    <name>NoDevInfoDlg</name>
    <message>
        <source>提示</source>
        <translation>Info</translation>
    </message>
</context>
<context>
    <name>NoDevInfoDlgClass</name>
    <message>
        <source>NoDevInfoDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未连接到设备！</source>
        <translation>Device not connected!</translation>
    </message>
</context>
<context>
    <name>NoisegateDlg</name>
    <message>
        <source>噪音门</source>
        <translation>Noise Gate</translation>
    </message>
</context>
<context>
    <name>NoisegateDlgClass</name>
    <message>
        <source>NoisegateDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>噪声门</source>
        <translation>Noise Gate</translation>
    </message>
</context>
<context>
    <name>OstrelAudio</name>
    <message>
        <source>高通</source>
        <translation>High-Pass</translation>
    </message>
    <message>
        <source>低通</source>
        <translation>Low-Pass</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Unconnected</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error Info</translation>
    </message>
    <message>
        <source>正在连接</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>解密</source>
        <translation>Decryption</translation>
    </message>
    <message>
        <source>加密</source>
        <translation>Encryption</translation>
    </message>
    <message>
        <source>加载 机器预置场景</source>
        <translation>Load Machine Preset</translation>
    </message>
    <message>
        <source>另存为 机器预置场景</source>
        <translation>Save Machine Preset</translation>
    </message>
    <message>
        <source>加载 电脑上场景文件</source>
        <translation>Load PC Presets File</translation>
    </message>
    <message>
        <source>另存为 电脑上场景文件</source>
        <translation>Save PC Presets File</translation>
    </message>
    <message>
        <source>加载 整机场景</source>
        <translation>Load All Presets</translation>
    </message>
    <message>
        <source>保存 整机场景</source>
        <translation>Save All Presets</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>倒车音量</source>
        <translation>Reversing Volume</translation>
    </message>
    <message>
        <source>人声增强</source>
        <translation>Vocal Enhancement</translation>
    </message>
    <message>
        <source>噪声门</source>
        <translation>Noise Gate</translation>
    </message>
    <message>
        <source>恢复出厂设置</source>
        <translation>Reset Factory</translation>
    </message>
    <message>
        <source>输入音量</source>
        <translation>Input Vol</translation>
    </message>
    <message>
        <source>开机默认音源</source>
        <translation>Boot Default Source</translation>
    </message>
    <message>
        <source>主音源衰减比例</source>
        <translation>Master SRC Attenuation Ratio</translation>
    </message>
    <message>
        <source>开关机延时</source>
        <translation>On-Off Delay</translation>
    </message>
    <message>
        <source>省电模式</source>
        <translation>Power Saving Mode</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware Upgrade</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>NORM</translation>
    </message>
    <message>
        <source>低音</source>
        <translation>BASS</translation>
    </message>
    <message>
        <source>古典</source>
        <translation>CLASSIC</translation>
    </message>
    <message>
        <source>爵士</source>
        <translation>JAZZ</translation>
    </message>
    <message>
        <source>流行</source>
        <translation>POP</translation>
    </message>
    <message>
        <source>摇滚</source>
        <translation>ROCK</translation>
    </message>
    <message>
        <source>反相</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>正相</source>
        <translation>0°</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>没有可联调声道</source>
        <translation>There are no convergable channels</translation>
    </message>
    <message>
        <source>直通均衡</source>
        <translation>EQ Bypass</translation>
    </message>
    <message>
        <source>恢复均衡</source>
        <translation>EQ Restore</translation>
    </message>
    <message>
        <source>图示均衡</source>
        <translation>GEQ</translation>
    </message>
    <message>
        <source>参量均衡</source>
        <translation>PEQ</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>选择打开的场景文件</source>
        <translation>Choose Scene File</translation>
    </message>
    <message>
        <source>场景文件 (*.vqe)</source>
        <translation>scene file(*.vqe)</translation>
    </message>
    <message>
        <source>保存场景文件</source>
        <translation>Save scene file</translation>
    </message>
    <message>
        <source>选择打开的整机场景文件</source>
        <translation>Choose machine scene</translation>
    </message>
    <message>
        <source>场景文件 (*.vqh)</source>
        <translation>machine scene(*vqh)</translation>
    </message>
    <message>
        <source>保存整机场景文件</source>
        <translation>Save All Presets</translation>
    </message>
    <message>
        <source>场景文件 (*.vqh);;所有文件(*.*)</source>
        <translation>Scene file (*.vqh);; All files(*.*)</translation>
    </message>
    <message>
        <source>未连接到设备！</source>
        <translation>Device not connected!</translation>
    </message>
    <message>
        <source>未检测到USB</source>
        <translation>USB is not detected</translation>
    </message>
</context>
<context>
    <name>OstrelAudioClass</name>
    <message>
        <source>OstrelAudio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QVB960</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>场景</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>选项</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>音效</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>混音</source>
        <translation>Mixer</translation>
    </message>
    <message>
        <source>主音源</source>
        <translation>Master Source</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>Hi Level</translation>
    </message>
    <message>
        <source>同轴</source>
        <translation>COAX</translation>
    </message>
    <message>
        <source>重置输出</source>
        <translation>Reset Output</translation>
    </message>
    <message>
        <source>输出联调</source>
        <translation>Link Output</translation>
    </message>
    <message>
        <source>总音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>混音音源</source>
        <translation>Mix Source</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Unconnected</translation>
    </message>
    <message>
        <source>正相</source>
        <translation>0°</translation>
    </message>
    <message>
        <source>相位角度</source>
        <translation>Phase Angle</translation>
    </message>
    <message>
        <source>°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Freq</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>巴特沃斯</source>
        <translation>Butter_W</translation>
    </message>
    <message>
        <source>贝塞尔</source>
        <translation>Bessel</translation>
    </message>
    <message>
        <source>宁克-锐</source>
        <translation>Link_Ril</translation>
    </message>
    <message>
        <source>斜率</source>
        <translation>Slope</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>图示均衡</source>
        <translation>GEQ</translation>
    </message>
    <message>
        <source>重置均衡</source>
        <translation>EQ Reset</translation>
    </message>
    <message>
        <source>恢复均衡</source>
        <translation>EQ Restore</translation>
    </message>
    <message>
        <source>CH1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CH16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标号</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Q值</source>
        <translation>Q</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>直通</source>
        <translation>Pass</translation>
    </message>
</context>
<context>
    <name>OutLinkedDlg</name>
    <message>
        <source>输出联调</source>
        <translation>Link Output</translation>
    </message>
</context>
<context>
    <name>OutLinkedDlgClass</name>
    <message>
        <source>OutLinkedDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从左复制到右</source>
        <translation>Copy from left to right</translation>
    </message>
    <message>
        <source>从右复制到左</source>
        <translation>Copy from right to left</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>OutResetDlg</name>
    <message>
        <source>重置输出</source>
        <translation>Reset Output</translation>
    </message>
</context>
<context>
    <name>OutResetDlgClass</name>
    <message>
        <source>OutResetDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>输出配置清空或恢复默认</source>
        <translation>The output map emptied or restore default</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Emptied</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PowerOn_OffDlg</name>
    <message>
        <source>开关机延时</source>
        <translation>On_Off Delay</translation>
    </message>
    <message>
        <source>开机延时（单位：s）</source>
        <translation>Boot Delay (unit: s)</translation>
    </message>
    <message>
        <source>关机延时（单位：s）</source>
        <translation>Shutdown Delay (unit: s)</translation>
    </message>
</context>
<context>
    <name>PowerOn_OffDlgClass</name>
    <message>
        <source>PowerOn_OffDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 开机延时（单位：s） </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9.5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 关机延时（单位：s） </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PowerSaveDlg</name>
    <message>
        <source>省电模式</source>
        <translation>Power Saving Mode</translation>
    </message>
</context>
<context>
    <name>PowerSaveDlgClass</name>
    <message>
        <source>PowerSaveDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>RenameDlg</name>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
</context>
<context>
    <name>RenameDlgClass</name>
    <message>
        <source>RenameDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>场景名称</source>
        <translation>Scene Name</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ResetEqPassDlg</name>
    <message>
        <source>提示</source>
        <translation>Info</translation>
    </message>
</context>
<context>
    <name>ResetEqPassDlgClass</name>
    <message>
        <source>ResetEqPassDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否复位eq</source>
        <translation>Whether to reset eq</translation>
    </message>
    <message>
        <source>是</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>否</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>RestoreBalance</name>
    <message>
        <source>提示</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>是否改为直通均衡</source>
        <translation>Whether to change to EQ Bypass</translation>
    </message>
    <message>
        <source>是否改为恢复均衡</source>
        <translation>Whether to change to EQ Restore</translation>
    </message>
</context>
<context>
    <name>RestoreBalanceClass</name>
    <message>
        <source>RestoreBalance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>是否改为恢复均衡？</source>
        <translation>Whether to change to EQ Restore？</translation>
    </message>
    <message>
        <source>是</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>否</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ReverseSourceDlg</name>
    <message>
        <source>倒车音量</source>
        <translation>Reversing Volume</translation>
    </message>
    <message>
        <source>空</source>
        <translation>Null</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>Hi Level</translation>
    </message>
    <message>
        <source>AUX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
</context>
<context>
    <name>ReverseSourceDlgClass</name>
    <message>
        <source>ReverseSourceDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ON</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SRCattenuationDlg</name>
    <message>
        <source>主音源衰减比例</source>
        <translation>Master SRC Attenuation Ratio</translation>
    </message>
</context>
<context>
    <name>SRCattenuationDlgClass</name>
    <message>
        <source>SRCattenuationDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>主音源衰减比例</source>
        <translation>Master SRC Attenuation Ratio</translation>
    </message>
</context>
<context>
    <name>UpgradeDlg</name>
    <message>
        <source>升级过程中请勿退出！</source>
        <translation>Do not exit during the upgrade process!</translation>
    </message>
    <message>
        <source>获取设备版本信息失败</source>
        <translation>Get Device Version Error</translation>
    </message>
    <message>
        <source>正在升级</source>
        <translation>Upgrading</translation>
    </message>
    <message>
        <source>选择固件文件</source>
        <translation>Choose Bin File</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>UpgradeDlgClass</name>
    <message>
        <source>UpgradeDlg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>Firmware Upgrade</translation>
    </message>
    <message>
        <source>选择固件</source>
        <translation>Choose Bin File</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>升级选项</source>
        <translation>Upgrade Option</translation>
    </message>
    <message>
        <source>升级并清除</source>
        <translation>Upgrade And Clear</translation>
    </message>
    <message>
        <source>仅升级</source>
        <translation>Just Upgrade</translation>
    </message>
    <message>
        <source>升级</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>XoverLab</name>
    <message>
        <source>高通</source>
        <translation>Hi-Pass</translation>
    </message>
</context>
</TS>
