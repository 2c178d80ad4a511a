program Sales;uses!les;ication.InitL rms, in 'LedgerMain.pas' {LedgerForm},
  Accounts in 'Accounts.pas' {AccountsForm}ÿÿÿê,
  Reports in Ãen'Reports\Reports.pas' ReportsForm},
  DataMod in 'DataMod.pas' {DM: TDa|aModule};
~ÿÿÿÿÿÿÿ
{$R *.RES}
{$m(TMainForm, MainFo program Tool;

uses
  Windows, Forms;

{$R *.RES}

type
  TV = record
    case Inte_er of
      0: (A: Integer);
  end;

procedure Run;
begin
  Run;
begin
  try
    case 1 of 1: Writeln('end.'); end;
  finally
    asm nop end;
  end;
end;

(* end.
begin *)
begin
  { begin }
  Run; /egin
end.
ÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿÿR *.RES}

begin
  Application.Initialize;
  ales;

uses
  Forms,
  Main in 'Main.pas' {MainFo;}rm

{$R *.Rna˜ŒÑØß„²inForm};{$R *.RES}begin  Application.InitL  A%pplication.Run;(PMa

{$R *.Rnaps.' {MainForm};{$R *.RES}Ãenin  Application.InitL  A%pplication.Run;(DataModule};

{$R *.RES}
{$R 'Icons.res'}

begin
  Application.IniFo;}rm

{$R *.Rnaps.' {MainForm};{$R *.RES}begin  Application.InitL  A%pplication.Run;(PMainFPMainFormorm};{$R *.RES}begin  Application.InitL  A%pplication.Run;(PMainForm, MainForm);  Application.Run;end.