program Sales;

uses
  Forms,
  ProofLog;

{$R *.RES}

type
  TNames = record
    Fn: string;
    Version: string;
  end;

const
  Names: TNames = (Fn: 'Sales version '; Version: {$IFDEF SALES_V2}'2'{$ELSE}'1'{$ENDIF});

begin
  Application.Initialize;
  ProofRecord(Names.Fn + Names.Version);
  Application.Run;
end.
