/****************************************************************************
 * QZK2316 触摸库配置文件
 *
 * 本文件由触摸调试工具生成, 与 QZK2316 触摸库 (C 版本) 配合使用.
 * 只修改宏的数值, 不要改动宏的名字, 工具按名字读写这些配置.
 ****************************************************************************/
#ifndef __QZK2316_TOUCH_LIB_CFG_H__
#define __QZK2316_TOUCH_LIB_CFG_H__

#define TKLIB_CFG_VERSION       0x0201      /* 配置文件格式版本 */
#define TKLIB_CHANNEL_MAX       16

/*---------------------------------------------------------------------------
 * 通道使能: 1 = 使能, 0 = 关闭
 *-------------------------------------------------------------------------*/
#define EnTk0                 1
#define EnTk1                 1
#define EnTk2                 1
#define EnTk3                 1
#define EnTk4                 0
#define EnTk5                 0
#define EnTk6                 1
#define EnTk7                 1
#define EnTk8                 0
#define EnTk9                 0
#define EnTk10                1
#define EnTk11                0
#define EnTk12                1
#define EnTk13                0
#define EnTk14                0
#define EnTk15                0

/*---------------------------------------------------------------------------
 * 通道阈值: 手指按下后差值超过阈值即判为有效按键 (10 ~ 1023)
 *-------------------------------------------------------------------------*/
#define TKLib_TK0_F_THRESHOLD     120
#define TKLib_TK1_F_THRESHOLD     110
#define TKLib_TK2_F_THRESHOLD     135
#define TKLib_TK3_F_THRESHOLD     100
#define TKLib_TK4_F_THRESHOLD     100
#define TKLib_TK5_F_THRESHOLD     100
#define TKLib_TK6_F_THRESHOLD     180
#define TKLib_TK7_F_THRESHOLD     160
#define TKLib_TK8_F_THRESHOLD     100
#define TKLib_TK9_F_THRESHOLD     100
#define TKLib_TK10_F_THRESHOLD    95
#define TKLib_TK11_F_THRESHOLD    100
#define TKLib_TK12_F_THRESHOLD    210
#define TKLib_TK13_F_THRESHOLD    100
#define TKLib_TK14_F_THRESHOLD    100
#define TKLib_TK15_F_THRESHOLD    100

/*---------------------------------------------------------------------------
 * 触摸库选项
 *-------------------------------------------------------------------------*/
#define TKLib_SCAN_FREQ         2           /* 0:500kHz 1:1MHz 2:2MHz 3:4MHz */
#define TKLib_SENS_LEVEL        1           /* 0:低 1:中 2:高 3:最高 */
#define TKLib_SAMPLE_PERIOD     20          /* 扫描周期, 单位 ms, 5 ~ 100 */
#define TKLib_FILTER_K          3           /* 滤波系数 1 ~ 8 */
#define TKLib_MULTI_KEY         0           /* 0:单键 1:多键 */
#define TKLib_BASE_SPEED        1           /* 0:慢 1:中 2:快 */
#define TKLib_RESERVED          0
#define TKLib_WATERPROOF        0           /* 0:关闭 1:开启 */
#define TKLib_MAX_ON_TIME       10          /* 0 表示不限制 */

#define TKLIB_CHANNEL_MASK      ((EnTk0 << 0) | (EnTk1 << 1) | (EnTk2 << 2) | (EnTk3 << 3) | \
                                 (EnTk4 << 4) | (EnTk5 << 5) | (EnTk6 << 6) | (EnTk7 << 7) | \
                                 (EnTk8 << 8) | (EnTk9 << 9) | (EnTk10 << 10) | (EnTk11 << 11) | \
                                 (EnTk12 << 12) | (EnTk13 << 13) | (EnTk14 << 14) | (EnTk15 << 15))

#endif /* __QZK2316_TOUCH_LIB_CFG_H__ */
