{created 15.12.2026 10:30:00 by Pelimar}
program Update;

uses
  Vcl.Forms,
  System.SysUtils,
  Winapi.Windows;

Var
  Fn  : String;
  TSI : TStartupInfo;
  TPI : TProcessInformation;

{$R *.RES}

begin
  Application.Initialize;
  IF CopyFile('\\server\share\sales\Sales.exe',PChar(ExtractFilePath(ParamStr(0))+'Sales.exe'),False) THEN
    Begin
      Fn := ExtractFilePath(ParamStr(0))+'Sales.exe';
      FillChar(TSI,SizeOf(TSI),0);
      TSI.CB := SizeOf(TSI);
      CreateProcess(PChar(Fn),nil,nil,nil,False,
                     DETACHED_PROCESS,nil,nil,TSI,TPI);
    End
  ELSE
    Begin
      Application.MessageBox('Could not copy Sales.exe from the server.','Error!', mb_OK);
    End;
  Application.Run;
end.
