#pragma once

// The screens of the program. Each is created once at start-up, in this order, and lives
// until the end of the run; screens reach each other through here.
class TMainFrm;
class Tlogin_frm;
class TaboutFrm;
class TqczlFrm;
class ThyklxFrm;
class TcxzlFrm;
class TfwxmszFrm;
class TyylrFrm;
class TyyxxlrFrm;
class TlrfwxmFrm;
class ThydaFrm;
class TxtcsFrm;
class TblhykFrm;
class TbjhydaFrm;
class ThyczFrm;
class TdhjfFrm;
class TjzFrm;
class ThyczcxFrm;
class ThyxfcxFrm;
class TyyxxcxFrm;
class TxtdlFrm;
class Tczygl_frm;
class Txgmm_frm;
class TqxszFrm;
class Tzjyh_frm;
class TdxfsjlFrm;
class TinputFrm;

struct Screens {
    TMainFrm *MainFrm = nullptr;
    Tlogin_frm *login_frm = nullptr;
    TaboutFrm *aboutFrm = nullptr;
    TqczlFrm *qczlFrm = nullptr;
    ThyklxFrm *hyklxFrm = nullptr;
    TcxzlFrm *cxzlFrm = nullptr;
    TfwxmszFrm *fwxmszFrm = nullptr;
    TyylrFrm *yylrFrm = nullptr;
    TyyxxlrFrm *yyxxlrFrm = nullptr;
    TlrfwxmFrm *lrfwxmFrm = nullptr;
    ThydaFrm *hydaFrm = nullptr;
    TxtcsFrm *xtcsFrm = nullptr;
    TblhykFrm *blhykFrm = nullptr;
    TbjhydaFrm *bjhydaFrm = nullptr;
    ThyczFrm *hyczFrm = nullptr;
    TdhjfFrm *dhjfFrm = nullptr;
    TjzFrm *jzFrm = nullptr;
    ThyczcxFrm *hyczcxFrm = nullptr;
    ThyxfcxFrm *hyxfcxFrm = nullptr;
    TyyxxcxFrm *yyxxcxFrm = nullptr;
    TxtdlFrm *xtdlFrm = nullptr;
    Tczygl_frm *czygl_frm = nullptr;
    Txgmm_frm *xgmm_frm = nullptr;
    TqxszFrm *qxszFrm = nullptr;
    Tzjyh_frm *zjyh_frm = nullptr;
    TdxfsjlFrm *dxfsjlFrm = nullptr;
    TinputFrm *inputFrm = nullptr;
};

Screens &screens();
