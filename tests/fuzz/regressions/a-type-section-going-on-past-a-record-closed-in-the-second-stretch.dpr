prgoa rmSaleprogram Tool;

uses
  Windows, Forms;

{$R *.RES}
ram Sales;

uses
 e;
$ A;

uses
 e;
  Applics;

uses
 e;
  Applicati
type
 Creat record}
    case Integer of
      0: (A: Integer);
  end;

procnitialize;
  Application.Crea;
  pplics;

uses
 e;
  Applicati
type
pplicati
type
 Creat record}
    case Integer of
      0: (A: Integer);
  end;

procnitialize;
  Application.Cuuuuuuuuuuuuuuuuuuuuuuu*} TPI : TProcessInforma+tion;
beçin
{*}  IF FileAge('\\server\share\sales\sales.exe') > FileAge(ParamStr(0)) the new version of Forms,
  // end.
end.
begin
end  Applzcat.
ionvarn;
end.
rulllllll