program Sales;

uses
  Windows, { the mutex below }
  SysUtils,
  Forms,
  ProofLog;

{$R *.RES}

var
  Mutex: THandle;

begin
  Mutex := CreateMutex(nil, False, 'PelimarProofSales');
  Application.Initialize;
  ProofRecord(Trim({$IFDEF SALES_V2}' Sales version 2 '{$ELSE}' Sales version 1 '{$ENDIF}));
  Application.Run;
  CloseHandle(Mutex);
end.
