program Sales;

uses
  Winapi.Windows, { the mutex }
  System.SysUtils in 'SysUtils.pas',
  Forms;

{$R *.RES}

var
  Mutex: THandle;

begin
  Mutex := CreateMutex(nil, False, 'Sales');
  Application.Run;
end.
