program Sales;

uses
  SysUtils,
  Forms,
  ProofLog;

{$R *.RES}

var
  SR: TSearchRec;

begin
  Application.Initialize;
  { Names both SysUtils and Windows declare: the program means SysUtils' ones. }
  DeleteFile(ChangeFileExt(ParamStr(0), '.tmp'));
  FindFirst(ExtractFilePath(ParamStr(0)) + '*.none', faAnyFile, SR);
  FindClose(SR);
  ProofRecord({$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF});
  Application.Run;
end.
