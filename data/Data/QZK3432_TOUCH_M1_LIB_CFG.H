/*
 * QZK3432_TOUCH_M1_LIB_CFG.H
 * QZK3432 触摸库 (M1) 配置文件, 与 C 版本触摸库一起编译.
 * 通道号与引脚的对应关系见芯片手册; 阈值范围 0 ~ 4095.
 * 只修改数值, 不要改动宏的名字.
 */
#ifndef QZK3432_TOUCH_M1_LIB_CFG_H
#define QZK3432_TOUCH_M1_LIB_CFG_H

#include <stdint.h>

#define TKLIB_VARIANT_M1        1
#define TKLIB_CFG_VERSION       0x0310

/* ---- 通道使能: 1 = 使能, 0 = 关闭 ---- */
#define EnTk0   1
#define EnTk1   1
#define EnTk2   1
#define EnTk3   1
#define EnTk4   0
#define EnTk5   0
#define EnTk6   0
#define EnTk7   0
#define EnTk8   1
#define EnTk9   1
#define EnTk10  0
#define EnTk11  0
#define EnTk12  0
#define EnTk13  0
#define EnTk14  0
#define EnTk15  0
#define EnTk16  1
#define EnTk17  1
#define EnTk18  0
#define EnTk19  0
#define EnTk20  1
#define EnTk21  1
#define EnTk22  1
#define EnTk23  1

/* ---- 通道阈值 ---- */
#define TKLib_TK0_F_THRESHOLD  300
#define TKLib_TK1_F_THRESHOLD  320
#define TKLib_TK2_F_THRESHOLD  310
#define TKLib_TK3_F_THRESHOLD  305
#define TKLib_TK4_F_THRESHOLD  250
#define TKLib_TK5_F_THRESHOLD  250
#define TKLib_TK6_F_THRESHOLD  250
#define TKLib_TK7_F_THRESHOLD  250
#define TKLib_TK8_F_THRESHOLD  420
#define TKLib_TK9_F_THRESHOLD  400
#define TKLib_TK10_F_THRESHOLD  250
#define TKLib_TK11_F_THRESHOLD  250
#define TKLib_TK12_F_THRESHOLD  250
#define TKLib_TK13_F_THRESHOLD  250
#define TKLib_TK14_F_THRESHOLD  250
#define TKLib_TK15_F_THRESHOLD  250
#define TKLib_TK16_F_THRESHOLD  280
#define TKLib_TK17_F_THRESHOLD  290
#define TKLib_TK18_F_THRESHOLD  250
#define TKLib_TK19_F_THRESHOLD  250
#define TKLib_TK20_F_THRESHOLD  600
#define TKLib_TK21_F_THRESHOLD  610
#define TKLib_TK22_F_THRESHOLD  620
#define TKLib_TK23_F_THRESHOLD  900

/* ---- 触摸库选项 ---- */
#define TKLib_SCAN_FREQ       7     /* 0:1MHz 1:2MHz 2:4MHz 3:6MHz 4:8MHz 7:跳频 */
#define TKLib_SENS_LEVEL      2     /* 0:低 1:中 2:高 3:最高 */
#define TKLib_SAMPLE_PERIOD   16    /* ms, 2 ~ 120 */
#define TKLib_NOISE_GATE      40    /* 0 ~ 255 */
#define TKLib_MULTI_KEY       1     /* 0:单键 1:多键 */
#define TKLib_BASE_SPEED      1     /* 0:慢 1:中 2:快 */
#define TKLib_WATERPROOF      0     /* 0:关闭 1:开启 */
#define TKLib_MAX_ON_TIME     30    /* s, 0 表示不限制 */
#define TKLib_PROXIMITY       2     /* 0:关闭 1:TK22 2:TK23 */
#define TKLib_WAKEUP_CH       20    /* 休眠时保持扫描的通道 */
#define TKLib_CLK_TRIM        0

typedef struct {
    uint16_t base;
    uint16_t raw;
} tk_channel_t;

#endif /* QZK3432_TOUCH_M1_LIB_CFG_H */
