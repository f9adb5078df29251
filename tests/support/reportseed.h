#pragma once

// Five days of a shop, 2024-03-01 to 2024-03-05, made through the program's own routines, with
// rows from old data beside them. The figures, worked out by hand:
//
//   day         visits          recharged   charged        new cards
//   03-01       1               800         0              2   (1001, 1002)
//   03-02       2               200         55  (35 + 20)  0
//   03-03       0               0           0              0   (nothing happens)
//   03-04       1  (2 swipes,   0           -35 (the 35    0
//                  1 reversal)               reversed)
//   03-05       1  (old row,    101         0              1   (1003; its replacement 1004
//                  yybh '')                                     is no new card)
//   total       5               1101        20             3
//
// Rows just outside the range (02-29 23:59:59, 03-06 00:00:00) must not count.
//
// Cards in use afterwards (正常 and 挂失; 已补卡 rows hold nothing of theirs):
//   1001 金卡 轿车 11 visits 680      0999 金卡 轿车 0 visits -20 (old data)
//   1002 (empty type) SUV 5 visits 300   0998 (no type, no model) 挂失 3 visits 50
//   1004 银卡 轿车 2 visits 100 (1003 reissued)   0997 已补卡 from old data, 9 visits 999: left out
void seedReportShop();
