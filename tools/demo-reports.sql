-- A demo shop for looking at the reports: 160 cards and the last 45 days of swipes, recharges
-- and checkouts, dated from today so the month so far has figures. For a new database only:
--   build/bin/carwash-initdb DIR && sqlite3 DIR/Database/data.mdb < tools/demo-reports.sql
-- Amounts are ten-thousandths, as the program stores them. The spread is arithmetic, not random,
-- so every run gives the same shop.
begin;

insert into hyklx(hyklx,zk) values('金卡',8000),('银卡',9000),('普通卡',10000);

create temp table n(i integer primary key);
with recursive k(i) as (select 1 union all select i+1 from k where i<3000) insert into n select i from k;

create temp table dm(i integer primary key, name text);
insert into dm values(0,'大众朗逸'),(1,'丰田卡罗拉'),(2,'本田雅阁'),(3,'别克英朗'),(4,'日产轩逸'),(5,'哈弗H6'),(6,'');
insert into cxda(cx) select name from dm where name<>'';

-- Cards: most issued before the 45 days, the rest spread over them.
insert into hyda(hykh,klx,xm,sj,cx,ye,jf,bkrq,zt,xfmm,sycs,cphm)
select '8' || printf('%05d', i),
       case (i * 7) % 11 when 0 then '金卡' when 1 then '金卡' when 2 then '银卡' when 3 then '银卡' when 4 then '银卡'
            when 5 then '' when 6 then '次卡' else '普通卡' end,
       substr('王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗', i % 20 + 1, 1) || substr('伟芳娜敏静强磊军洋勇艳杰涛明超华', i % 16 + 1, 1),
       '139' || printf('%08d', i * 7919 % 100000000),
       (select name from dm where dm.i = (n.i * n.i + n.i / 3) % 7),
       case when i % 47 = 0 then -150000 else ((i * 37) % 60) * 500000 end,
       0,
       datetime('now', 'localtime', 'start of day',
                case when i <= 100 then '-' || (60 + i) || ' days' else '-' || ((i * 7) % 45) || ' days' end,
                '+9 hours', '+' || (i * 17 % 600) || ' minutes'),
       case when i % 23 = 0 then '挂失' else '正常' end,
       '', (i * 13) % 40, '晋A' || printf('%05d', i * 31 % 100000)
from n where i <= 160;

-- Recharges: one at each issue, and more over the 45 days.
insert into hyczjl(rq,hykh,klx,xm,lsye,czje,ye,kycs)
select bkrq, hykh, klx, xm, 0, 5000000 + (id % 4) * 5000000, 5000000 + (id % 4) * 5000000, 10 + (id % 3) * 10 from hyda;
insert into hyczjl(rq,hykh,klx,xm,czje,kycs)
select datetime('now', 'localtime', 'start of day', '-' || (i % 45) || ' days', '+10 hours', '+' || (i * 29 % 540) || ' minutes'),
       '8' || printf('%05d', i % 160 + 1), '', '', 2000000 + (i * 11 % 5) * 1000000, 10
from n where i <= 220 and (i * 7919) % 10 < 6;

-- Swipes: more at the weekend, and a different number each day.
insert into hyxfjl(rq,hykh,xm,sj,kycs)
select datetime(d, '+8 hours', '+' || (i * 13 % 660) || ' minutes'), h.hykh, h.xm, h.sj, h.sycs
from (select i, date('now', 'localtime', '-' || (i % 45) || ' days') as d from n) s
join hyda h on h.id = s.i % 160 + 1
where (s.i * 7919) % 100 < case when strftime('%w', s.d) in ('0', '6') then 55 else 20 end + (s.i % 45) * 37 % 30;

-- Checkouts of service orders.
insert into hyxfjl(rq,hykh,klx,xm,sj,cx,yybh,xfje,jf)
select datetime(d, '+9 hours', '+' || (i * 7 % 600) || ' minutes'), h.hykh, h.klx, h.xm, h.sj, h.cx,
       strftime('%Y%m%d', d) || printf('%03d', i / 45 + 1), (30 + (i * 17) % 170) * 10000, (30 + (i * 17) % 170) * 10000
from (select i, date('now', 'localtime', '-' || (i % 45) || ' days') as d from n where i <= 1200) s
join hyda h on h.id = s.i % 160 + 1
where (s.i * 6007) % 100 < case when strftime('%w', s.d) in ('0', '6') then 35 else 10 end + (s.i % 45) * 53 % 25;

-- Two mistaken swipes reversed the day after.
insert into hyxfjl(rq,hykh,xm,sj,kycs)
select datetime(rq, '+1 day'), hykh, xm, sj, kycs + 1 from hyxfjl where yybh is null and id in (select min(id) from hyxfjl union select max(id) from hyxfjl where yybh is null);
insert into hyxfcx(rq,yid,cxid,hykh,czy,yy)
select r.rq, o.id, r.id, r.hykh, '管理员', '刷错卡'
from hyxfjl r join hyxfjl o on o.hykh = r.hykh and o.rq = datetime(r.rq, '-1 day') and o.yybh is null
where r.id > (select max(id) - 2 from hyxfjl);

commit;
