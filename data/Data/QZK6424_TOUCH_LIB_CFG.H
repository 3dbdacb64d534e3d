/****************************************************************************
 * QZK6424 触摸库配置文件
 *
 * 与 QZK6424 触摸库 (C 版本) 配合使用; 只修改宏的数值, 不要改动宏的名字.
 ****************************************************************************/
#ifndef __QZK6424_TOUCH_LIB_CFG_H__
#define __QZK6424_TOUCH_LIB_CFG_H__

/* 通道使能: 1 = 使能, 0 = 关闭 */
#define EnTk0                 1
#define EnTk1                 1
#define EnTk2                 1
#define EnTk3                 1
#define EnTk4                 0
#define EnTk5                 1
#define EnTk6                 1
#define EnTk7                 1
#define EnTk8                 0
#define EnTk9                 0
#define EnTk10                1
#define EnTk11                0
#define EnTk12                1
#define EnTk13                0
#define EnTk14                0
#define EnTk15                1
#define EnTk16                1
#define EnTk17                0
#define EnTk18                0
#define EnTk19                1
#define EnTk20                1
#define EnTk21                0
#define EnTk22                0
#define EnTk23                1

/* 通道阈值 (8 ~ 2000) */
#define TKLib_TK0_F_THRESHOLD     60
#define TKLib_TK1_F_THRESHOLD     97
#define TKLib_TK2_F_THRESHOLD     134
#define TKLib_TK3_F_THRESHOLD     171
#define TKLib_TK4_F_THRESHOLD     208
#define TKLib_TK5_F_THRESHOLD     245
#define TKLib_TK6_F_THRESHOLD     282
#define TKLib_TK7_F_THRESHOLD     79
#define TKLib_TK8_F_THRESHOLD     116
#define TKLib_TK9_F_THRESHOLD     153
#define TKLib_TK10_F_THRESHOLD    190
#define TKLib_TK11_F_THRESHOLD    227
#define TKLib_TK12_F_THRESHOLD    264
#define TKLib_TK13_F_THRESHOLD    61
#define TKLib_TK14_F_THRESHOLD    98
#define TKLib_TK15_F_THRESHOLD    135
#define TKLib_TK16_F_THRESHOLD    172
#define TKLib_TK17_F_THRESHOLD    209
#define TKLib_TK18_F_THRESHOLD    246
#define TKLib_TK19_F_THRESHOLD    283
#define TKLib_TK20_F_THRESHOLD    80
#define TKLib_TK21_F_THRESHOLD    117
#define TKLib_TK22_F_THRESHOLD    154
#define TKLib_TK23_F_THRESHOLD    191

/* 触摸库选项 */
#define TKLib_SCAN_FREQ         2       /* 0:500kHz 1:1MHz 2:2MHz 3:4MHz */
#define TKLib_SAMPLE_PERIOD     16      /* 5 ~ 100 ms */
#define TKLib_WATERPROOF        0       /* 0:关闭 1:开启 */

#endif
