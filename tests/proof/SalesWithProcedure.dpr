program Sales;

uses
  Forms,
  ProofLog;

{$R *.RES}

procedure RecordClosing;
begin
  ProofRecord('Sales closing');
end;

begin
  Application.Initialize;
  ProofRecord({$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF});
  Application.Run;
  RecordClosing;
end.
