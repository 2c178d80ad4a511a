(* Lines beginning with {*} were inserted by Pelimar 15.12.2026 10:30:00 *)
program Sales;

uses
{*} Windows,SysUtils,
  Forms,
  Main in 'Main.pas' {MainForm};

{$R *.RES}

{*}VAR
{*}  Fn : String;
{*} TSI : TStartupInfo;
{*} TPI : TProcessInformation;
begin
{*}  IF FileAge('\\server\share\sales\Sales.exe') > FileAge(ParamStr(0)) THEN
{*}    IF Application.MessageBox('Would you like the new version of Sales.exe?',
{*}                              'Upgrade Time!',1) = 1 THEN
{*}        Begin
{*}          IF FileAge('\\server\share\sales\Update.exe') >
{*}              FileAge(ExtractFilePath(ParamStr(0))+'Update.exe') THEN
{*}            CopyFile('\\server\share\sales\Update.exe',PChar(ExtractFilePath(ParamStr(0))+'Update.exe'),False);
{*}          Fn := ExtractFilePath(ParamStr(0))+'Update.exe';
{*}          FillChar(TSI,SizeOf(TSI),0);
{*}          TSI.CB := SizeOf(TSI);
{*}          IF CreateProcess(PChar(Fn),nil,nil,nil,False,
{*}                            DETACHED_PROCESS,nil,nil,TSI,TPI) THEN
{*}             Exit
{*}          ELSE
{*}            Begin
{*}              messagebeep(0);
{*}              Application.MessageBox('Unable to copy the file.  Please do it manually.','Copy Error!',1);
{*}              Exit;
{*}            End;
{*}        End;
  Application.Initialize;
  Application.CreateForm(TMainForm, MainForm);
  Application.Run;
end.
