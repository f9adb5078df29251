#!/usr/bin/env python3
"""Makes a large shop for the benchmarks: DIR/Database/data.mdb (made by carwash-initdb) with
MEMBERS members, RECORDS consumption records and RECORDS * 3 / 10 recharge records spread over
2024, each for a random member. Cards are numbered from 100001. Put DIR under /tmp: a shop of
1,000,000 members and 10,000,000 records takes a few GB.

usage: scripts/make-bench-shop.py DIR MEMBERS RECORDS
e.g.   scripts/make-bench-shop.py /tmp/carwash-shop-1m 1000000 10000000
"""
import datetime
import os
import random
import sqlite3
import subprocess
import sys

SURNAMES = "王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗"
GIVEN = ["伟", "芳", "娜", "敏", "静", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明", "超", "秀英"]
MODELS = ["大众朗逸", "丰田卡罗拉", "本田雅阁", "别克英朗", "日产轩逸", "宝马3系", "奥迪A4L", "哈弗H6"]
YEAR = 366 * 86400
START = datetime.datetime(2024, 1, 1)
BATCH = 100000


def when(s):
    return (START + datetime.timedelta(seconds=s)).strftime("%Y-%m-%d %H:%M:%S")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, members, records = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(folder, "Database", "data.mdb")
    if os.path.exists(path):
        sys.exit(path + " exists already")
    subprocess.run([os.path.join(root, "build", "bin", "carwash-initdb"), folder], check=True)
    rnd = random.Random(20240315)
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("pragma synchronous=off")
    db.execute("begin")
    # Indexes make a bulk load slow: they are dropped for the load and made again after it.
    indexes = db.execute(
        "select name, sql from sqlite_master where type='index' and sql is not null "
        "and tbl_name in ('hyda', 'hyxfjl', 'hyczjl')").fetchall()
    for name, _ in indexes:
        db.execute('drop index "%s"' % name)
    names, mobiles = [], []
    for i in range(members):
        names.append(rnd.choice(SURNAMES) + rnd.choice(GIVEN))
        mobiles.append(str(13000000000 + rnd.randrange(1000000000)))

    def cards():
        for i in range(members):
            yield (str(100001 + i), names[i], mobiles[i], rnd.choice(MODELS), when(i * YEAR // members // 2),
                   "挂失" if rnd.randrange(50) == 0 else "正常", 20 + rnd.randrange(60), "晋A%05d" % (i % 100000))
    db.executemany("insert into hyda(hykh,klx,xm,sj,cx,ye,jf,bkrq,zt,xfmm,sycs,cphm) "
                   "values(?,'',?,?,?,0,0,?,?,'',?,?)", cards())

    def uses():
        for i in range(records):
            m = rnd.randrange(members)
            yield (when(YEAR * i // records), str(100001 + m), names[m], mobiles[m], rnd.randrange(60))
    db.executemany("insert into hyxfjl(rq,hykh,xm,sj,kycs) values(?,?,?,?,?)", uses())

    def charges():
        n = records * 3 // 10
        for i in range(n):
            m = rnd.randrange(members)
            amount = (100 + rnd.randrange(900)) * 10000 + (5000 if rnd.randrange(2) else 0)
            yield (when(YEAR * i // n), str(100001 + m), names[m], amount, amount, 10 * (1 + rnd.randrange(5)))
    db.executemany("insert into hyczjl(rq,hykh,klx,xm,lsye,czje,ye,kycs) values(?,?,'',?,0,?,?,?)", charges())
    for _, sql in indexes:
        db.execute(sql)
    db.execute("commit")
    db.execute("pragma wal_checkpoint(truncate)")
    db.close()
    print("%s: %d members, %d consumption and %d recharge records" % (path, members, records, records * 3 // 10))


if __name__ == "__main__":
    main()
