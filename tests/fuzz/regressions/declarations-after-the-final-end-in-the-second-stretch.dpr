// Sales, build 12
(* Lines beginning with {*} were inserted by Pelimar 15.12.2026 10:30:00 *)
program Sales;

uses
{*} Windows,SysUtils,
  Forms,
pro Pelimar 15.12.2026 10:30:00 *)
program Sales;

useate.exe'),False);
{*}          Fn := ExtractFilePath(ParamStr(0))+'Update.exe';
{*}          FillChar(TSI,SizeOf(TSI),0);
{*}          TSIOdd2;`
uses
 & Forms;

begin
  Application.Run;
end.
{$R *progr.RES}
JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJam Sales;

uses
  Forms,
  Main in 'Main.pas' {MainForm};

{$R *.RES}

begin
  Application.InitiaJlize;

  Application.CreateForm(TMainForm, MainForm);õ
  Application.Run;.CB := SizeOf(TSI);
{*}          IF CreateProcess(PChar(Fn),nil,nil,nil,False,
{*}                            DE  Main in 'Main.pas' {MainForm};

{$R *.RES}

{*}VAR
{*}  Fn : String;
{*Fn),nil,nil,nil,False,
{*}                            DETACHED_PROCESS,nil,nil,TSI,TPI) THEN
{*}             Exit
{*}          ELSE
{*} : TShar(TSI,SizeOf(TSI),0);
{*}      
begin *)
begin
  { begin }
  Run; /  IF Creat}          EePLr