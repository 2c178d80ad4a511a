program Sales;

uses
  Forms,
  ProofLog;

const
  First = 'Sales version ';
{$R *.RES}

  Second = {$IFDEF SALES_V2}'2'{$ELSE}'1'{$ENDIF};

begin
  Application.Initialize;
  ProofRecord(First + Second);
  Application.Run;
end.
